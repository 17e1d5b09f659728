/*
 * Accepts the TCP connections redirected to two loopback listeners and passes each on with the
 * destination it had before the redirect. open() comes first, as it yields the ports the redirect
 * needs; connections that arrive before start() wait in the kernel's queue. From start() on, each
 * listener has one accept pending, renewed after every completion until stop().
 */
#include "RedirectedConnections.h"

#include "ListenOnAnyPort.h"

#include <linux/netfilter_ipv4.h>
#include <linux/netfilter_ipv6/ip6_tables.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <optional>

namespace {

/** Where the connection was going before the redirect; none when it was not redirected. */
std::optional<asio::ip::tcp::endpoint> originalDestination(asio::ip::tcp::socket &socket)
{
    asio::error_code error;
    const auto local = socket.local_endpoint(error);
    if (error)
        return std::nullopt;
    asio::ip::tcp::endpoint destination;
    // The listener's family decides which socket option knows the destination. Both fill in
    // address and port in network byte order.
    if (local.address().is_v4()) {
        sockaddr_in original{};
        socklen_t size = sizeof original;
        if (::getsockopt(socket.native_handle(), SOL_IP, SO_ORIGINAL_DST, &original, &size) != 0)
            return std::nullopt;
        destination = {asio::ip::address_v4(ntohl(original.sin_addr.s_addr)), ntohs(original.sin_port)};
    } else {
        sockaddr_in6 original{};
        socklen_t size = sizeof original;
        if (::getsockopt(socket.native_handle(), SOL_IPV6, IP6T_SO_ORIGINAL_DST, &original, &size) != 0)
            return std::nullopt;
        asio::ip::address_v6::bytes_type bytes;
        std::memcpy(bytes.data(), original.sin6_addr.s6_addr, bytes.size());
        destination = {asio::ip::address_v6(bytes), ntohs(original.sin6_port)};
    }
    // A connection that was not redirected reports the listener itself.
    if (destination.address().is_loopback())
        return std::nullopt;
    return destination;
}

} // namespace

RedirectedConnections::RedirectedConnections(asio::io_context &io) : m_listener4(io), m_listener6(io)
{
}

RedirectedConnections::Ports RedirectedConnections::open()
{
    return {listenOnAnyPort(m_listener4, asio::ip::address_v4::loopback()), listenOnAnyPort(m_listener6, asio::ip::address_v6::loopback())};
}

void RedirectedConnections::start(Handler handler)
{
    m_handler = std::move(handler);
    for (auto *acceptor : {&m_listener4, &m_listener6}) {
        // A listener that could not be opened has port 0 and is skipped, so the other family works
        // alone.
        if (acceptor->is_open())
            accept(*acceptor);
    }
}

void RedirectedConnections::stop()
{
    // Set before the listeners close, because closing completes the pending accepts with an error
    // and their handlers would otherwise accept again.
    m_stopped = true;
    asio::error_code ignored;
    m_listener4.close(ignored);
    m_listener6.close(ignored);
}

void RedirectedConnections::accept(asio::ip::tcp::acceptor &acceptor)
{
    // The captured `self` keeps the acceptor, a member held by reference, alive until the handler
    // has run.
    acceptor.async_accept([this, self = shared_from_this(), &acceptor](const asio::error_code &error, asio::ip::tcp::socket socket) {
        if (m_stopped)
            return;
        if (!error) {
            // Without a destination the socket is not moved on, and closes when this handler
            // returns.
            if (const auto destination = originalDestination(socket))
                m_handler(std::move(socket), *destination);
        }
        accept(acceptor);
    });
}
