#pragma once

#include <asio/ip/tcp.hpp>
#include <asio/ip/udp.hpp>

/**
 * @brief Whether the program at the other end of an accepted loopback TCP connection, or the
 * sender of a loopback UDP datagram, runs as the same user as this service. The local proxies carry the user's device identity and
 * tunnel, so another user's program must not use them.
 *
 * Linux asks the kernel's socket diagnostics for the owner of the peer's socket, found by the
 * connection's addresses; a peer that cannot be found counts as another user. Other systems
 * have no such lookup here and admit every peer (docs/security.md).
 */
bool isSameUserPeer(const asio::ip::tcp::socket &socket);
/** Whether the socket that sent a datagram from `sender` to this service's `receiver` is this user's. */
bool isSameUserSender(const asio::ip::udp::endpoint &sender, const asio::ip::udp::endpoint &receiver);
