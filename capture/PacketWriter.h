#pragma once

#include "Packet.h"

#include <cstddef>
#include <cstdint>
#include <span>

/**
 * The packets the capture writes back into the TUN device, all made in the buffer that holds
 * the packet they answer or replace. Each builder returns the new packet's length, or 0 when it
 * does not fit the buffer.
 */
namespace capture {

/** A UDP datagram taken off the TUN device, from an application (`client`) to `server`: the service carries it through the tunnel. */
struct Datagram
{
    Endpoint client;
    Endpoint server;
    std::span<const std::uint8_t> payload; ///< inside the buffer the packet was read into, until it is reused
};

/** Moves the TCP segment `packet` (parsed from `bytes`) to new endpoints, checksums updated. */
void rewriteEndpoints(std::span<std::uint8_t> bytes, const Packet &packet, const Endpoint &source,
                      const Endpoint &destination);

/** The reset a host sends for a TCP segment `packet` that belongs to no connection it has. */
std::size_t buildReset(std::span<std::uint8_t> buffer, const Packet &packet);

/**
 * ICMP port unreachable (IPv4) or ICMPv6 destination unreachable, code 4, for the UDP datagram
 * `packet` at the start of `buffer`, from its destination, quoting it: the IPv4 header and 8
 * bytes, or as much of it as an IPv6 minimum MTU packet holds.
 */
std::size_t buildPortUnreachable(std::span<std::uint8_t> buffer, const Packet &packet);

/** The UDP datagram from `source` to `destination` that carries `payload`, which may lie in `buffer`. */
std::size_t buildDatagram(std::span<std::uint8_t> buffer, const Endpoint &source, const Endpoint &destination,
                          std::span<const std::uint8_t> payload);

/** The UDP datagram that carries `answer` from the datagram's server back to its client. `answer` may lie in `buffer`. */
std::size_t buildReply(std::span<std::uint8_t> buffer, const Datagram &datagram, std::span<const std::uint8_t> answer);

/** What `buildPortUnreachable` makes of `datagram`, known only by its endpoints and payload. */
std::size_t buildPortUnreachable(std::span<std::uint8_t> buffer, const Datagram &datagram);

} // namespace capture
