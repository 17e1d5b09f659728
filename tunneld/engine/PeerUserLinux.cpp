// The owner of a loopback peer's socket from the kernel's socket diagnostics (NETLINK_SOCK_DIAG).
#include "PeerUser.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <optional>

namespace {

/** Copies an address and port into the diagnostics' form: address words and port in network order. */
void put(const asio::ip::address &from, std::uint16_t fromPort, __be32 (&address)[4], __be16 &port)
{
    port = htons(fromPort);
    if (from.is_v4()) {
        const auto bytes = from.to_v4().to_bytes();
        std::memcpy(address, bytes.data(), bytes.size());
    } else {
        const auto bytes = from.to_v6().to_bytes();
        std::memcpy(address, bytes.data(), bytes.size());
    }
}

/**
 * The user id of the `protocol` socket found by `source` and `destination`: for TCP the one
 * whose own address is `source` and whose peer is `destination`; for UDP the one that would
 * receive a datagram from `source` to `destination`.
 */
template <typename Endpoint>
std::optional<uid_t> ownerOf(int protocol, const Endpoint &source, const Endpoint &destination)
{
    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } query{};
    query.header.nlmsg_len = sizeof(query);
    query.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    query.header.nlmsg_flags = NLM_F_REQUEST;
    query.request.sdiag_family = source.address().is_v4() ? AF_INET : AF_INET6;
    query.request.sdiag_protocol = std::uint8_t(protocol);
    query.request.idiag_states = ~0U;
    query.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    query.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    put(source.address(), source.port(), query.request.id.idiag_src, query.request.id.idiag_sport);
    put(destination.address(), destination.port(), query.request.id.idiag_dst, query.request.id.idiag_dport);

    const int diag = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (diag < 0)
        return std::nullopt;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    std::optional<uid_t> owner;
    alignas(nlmsghdr) char answer[512];
    if (::sendto(diag, &query, sizeof(query), 0, reinterpret_cast<const sockaddr *>(&kernel), sizeof(kernel)) == ssize_t(sizeof(query))) {
        // The kernel answers while it takes the query, so the answer is waiting already.
        const ssize_t received = ::recv(diag, answer, sizeof(answer), MSG_DONTWAIT);
        const auto *header = reinterpret_cast<const nlmsghdr *>(answer);
        // One exact lookup gives one message: the socket, or an error (none such).
        if (received > 0 && NLMSG_OK(header, std::size_t(received)) && header->nlmsg_type == SOCK_DIAG_BY_FAMILY
            && header->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg)))
            owner = static_cast<const inet_diag_msg *>(NLMSG_DATA(header))->idiag_uid;
    }
    ::close(diag);
    return owner;
}

} // namespace

bool isSameUserPeer(const asio::ip::tcp::socket &socket)
{
    asio::error_code error;
    const auto local = socket.local_endpoint(error);
    if (error)
        return false;
    const auto remote = socket.remote_endpoint(error);
    if (error)
        return false;
    // The peer's socket is the one seen from the other side: its own address is our remote one.
    const auto owner = ownerOf(IPPROTO_TCP, remote, local);
    return owner && *owner == ::geteuid();
}

bool isSameUserSender(const asio::ip::udp::endpoint &sender, const asio::ip::udp::endpoint &receiver)
{
    // The sender's socket is the one that would receive a datagram sent back to it.
    const auto owner = ownerOf(IPPROTO_UDP, receiver, sender);
    return owner && *owner == ::geteuid();
}
