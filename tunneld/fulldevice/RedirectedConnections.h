#pragma once

#include <asio/ip/tcp.hpp>

#include <cstdint>
#include <functional>
#include <memory>

/**
 * @brief The listeners on 127.0.0.1 and ::1 to which the network helper redirects every new TCP
 * connection that the capture's routes lead into the TUN device (docs/full-device.md). The
 * kernel's TCP ends each connection here, as for a local proxy, and the connection's original
 * destination (SO_ORIGINAL_DST) says where it was going. A connection made to a listener
 * directly, not redirected, has no such destination and is closed.
 *
 * Lives on the engine's Asio thread.
 */
class RedirectedConnections : public std::enable_shared_from_this<RedirectedConnections>
{
public:
    using Handler = std::function<void(asio::ip::tcp::socket socket, const asio::ip::tcp::endpoint &destination)>;

    explicit RedirectedConnections(asio::io_context &io);

    /** Opens the listeners; each family's port, or 0 for one that cannot listen (its TCP stays on the device). */
    struct Ports
    {
        std::uint16_t v4 = 0;
        std::uint16_t v6 = 0;
    };
    Ports open();
    /** Hands every redirected connection to `handler` until `stop`. */
    void start(Handler handler);
    void stop();

private:
    void accept(asio::ip::tcp::acceptor &acceptor);

    asio::ip::tcp::acceptor m_listener4;
    asio::ip::tcp::acceptor m_listener6;
    Handler m_handler;
    bool m_stopped = false;
};
