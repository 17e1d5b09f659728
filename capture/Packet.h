#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

/**
 * What the capture reads from a packet taken off the TUN device: IPv4 or IPv6 carrying TCP or
 * UDP, every length checked against the bytes read. Anything else (fragments, other protocols,
 * extension headers it does not skip) does not parse and is dropped.
 */
namespace capture {

enum class Family : std::uint8_t {
    V4, ///< IPv4, 4-byte addresses
    V6, ///< IPv6, 16-byte addresses
};

constexpr std::uint8_t protocolTcp = 6;
constexpr std::uint8_t protocolUdp = 17;
constexpr std::uint8_t protocolIcmp = 1;
constexpr std::uint8_t protocolIcmp6 = 58;

/** TCP header flags. */
namespace tcp {
constexpr std::uint8_t fin = 0x01;
constexpr std::uint8_t syn = 0x02;
constexpr std::uint8_t rst = 0x04;
constexpr std::uint8_t ack = 0x10;

/** A SYN that opens a connection: not the answer to one, not a reset. */
constexpr bool opensConnection(std::uint8_t flags)
{
    return (flags & (syn | ack | rst)) == syn;
}
} // namespace tcp

/** An IPv4 address in the first 4 bytes, or an IPv6 address. */
struct Address
{
    Family family = Family::V4;
    std::array<std::uint8_t, 16> bytes{};

    static Address v4(const std::array<std::uint8_t, 4> &bytes);
    static Address v6(const std::array<std::uint8_t, 16> &bytes);
    std::span<const std::uint8_t> view() const { return {bytes.data(), family == Family::V4 ? 4u : 16u}; }
    /** Multicast, or IPv4's limited broadcast: no ICMP error may answer a datagram sent there. */
    bool isGroup() const;
    bool operator==(const Address &) const = default;
};

struct Endpoint
{
    Address address;
    std::uint16_t port = 0;
    bool operator==(const Endpoint &) const = default;
};

struct Packet
{
    Family family = Family::V4;
    std::uint8_t protocol = 0;       ///< protocolTcp or protocolUdp
    std::size_t length = 0;          ///< the whole IP packet as its header says, within the bytes read
    std::size_t headerLength = 0;    ///< IP header with any options or extension headers
    std::size_t payloadOffset = 0;   ///< the TCP/UDP payload
    Endpoint source;
    Endpoint destination;
    std::uint8_t tcpFlags = 0;
    std::uint32_t sequence = 0;
    std::uint32_t acknowledgement = 0;

    std::size_t payloadSize() const { return length - payloadOffset; }
};

/** Where the source address sits in the IP header; the destination follows it. */
constexpr std::size_t sourceAddressOffset(Family family)
{
    return family == Family::V4 ? 12 : 8;
}

constexpr std::size_t ipHeaderSize(Family family)
{
    return family == Family::V4 ? 20 : 40;
}

/** Extension headers skipped before the TCP/UDP header; a longer chain is dropped. */
constexpr int maxExtensionHeaders = 8;

/** The packet at the start of `bytes` (as read from the TUN device), or nothing if the capture does not handle it. */
std::optional<Packet> parsePacket(std::span<const std::uint8_t> bytes);

std::uint16_t readBigEndian16(const std::uint8_t *at);
std::uint32_t readBigEndian32(const std::uint8_t *at);
void writeBigEndian16(std::uint8_t *at, std::uint16_t value);
void writeBigEndian32(std::uint8_t *at, std::uint32_t value);

} // namespace capture
