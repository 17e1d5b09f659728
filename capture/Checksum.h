#pragma once

#include <cstdint>
#include <span>

/**
 * The Internet checksum (RFC 1071) of IPv4 headers, TCP, UDP, ICMP and ICMPv6, computed in full
 * for the packets the capture builds and updated incrementally (RFC 1624) for the ones it
 * rewrites, so that a rewrite costs the same whatever the segment's size.
 */
namespace capture::checksum {

/** Adds `bytes` as big-endian 16-bit words (an odd last byte padded with zero) to `sum`. */
std::uint32_t add(std::uint32_t sum, std::span<const std::uint8_t> bytes);

/** The checksum field's value for a folded `sum`: its ones' complement. */
std::uint16_t finish(std::uint32_t sum);

/** The sum of the TCP/UDP/ICMPv6 pseudo-header: both addresses (4 or 16 bytes), protocol, length. */
std::uint32_t pseudoHeader(std::span<const std::uint8_t> source, std::span<const std::uint8_t> destination,
                           std::uint8_t protocol, std::uint32_t length);

/**
 * Updates the checksum stored big-endian at `field` for a change of the covered bytes from
 * `before` to `after` (equal, even sizes): HC' = ~(~HC + ~m + m').
 */
void update(std::uint8_t *field, std::span<const std::uint8_t> before, std::span<const std::uint8_t> after);

} // namespace capture::checksum
