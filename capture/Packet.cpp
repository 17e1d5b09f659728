/*
 * Turns raw bytes into a Packet in two stages: the reader for the IP version sets protocol, length
 * and headerLength, and readTransport uses these to find the ports, the TCP fields and the
 * payload. If either stage fails, parsePacket returns nothing, so a partly filled Packet never
 * reaches the caller. Addresses and ports are copied out, while headerLength and payloadOffset are
 * offsets from the start of the caller's bytes. The big-endian helpers work byte by byte and so
 * need no alignment, but they check no bounds.
 */
#include "Packet.h"

#include <algorithm>

namespace capture {

namespace {

constexpr std::uint8_t hopByHop = 0;
constexpr std::uint8_t routing = 43;
constexpr std::uint8_t fragment = 44;
constexpr std::uint8_t destinationOptions = 60;

constexpr std::size_t tcpHeaderSize = 20;
constexpr std::size_t udpHeaderSize = 8;

Address addressAt(Family family, const std::uint8_t *at)
{
    // The twelve bytes that an IPv4 address leaves over stay zero, which matters because
    // comparisons cover all sixteen.
    Address address;
    address.family = family;
    std::copy_n(at, family == Family::V4 ? 4 : 16, address.bytes.begin());
    return address;
}

/** Fills in the IPv4 header's part of `packet`; false for a malformed header or a fragment. */
bool readIpv4(std::span<const std::uint8_t> bytes, Packet &packet)
{
    // The low four bits count 32-bit words: a first byte of 0x45 gives 5 * 4 = 20 bytes, and a
    // higher count means options.
    const std::size_t headerLength = std::size_t(bytes[0] & 0x0f) * 4;
    const std::size_t totalLength = readBigEndian16(&bytes[2]);
    // The mask leaves out Don't Fragment (0x4000), so a packet with only that bit set still
    // passes.
    const bool fragmented = (readBigEndian16(&bytes[6]) & 0x3fff) != 0; // More Fragments or an offset
    if (headerLength < 20 || totalLength < headerLength || totalLength > bytes.size() || fragmented)
        return false;
    packet.family = Family::V4;
    packet.protocol = bytes[9];
    packet.length = totalLength;
    packet.headerLength = headerLength;
    return true;
}

/** The same for IPv6, skipping a bounded chain of extension headers. */
bool readIpv6(std::span<const std::uint8_t> bytes, Packet &packet)
{
    // The IPv6 length field counts what follows the fixed 40-byte header, extension headers
    // included.
    const std::size_t totalLength = 40 + std::size_t(readBigEndian16(&bytes[4]));
    if (totalLength > bytes.size())
        return false;
    std::uint8_t next = bytes[6];
    std::size_t offset = 40;
    for (int skipped = 0; next == hopByHop || next == routing || next == destinationOptions; ++skipped) {
        // Eight bytes must fit before the length at offset + 1 and the segments left at offset + 3
        // are read.
        if (skipped == maxExtensionHeaders || offset + 8 > totalLength)
            return false;
        // The field counts 8-byte units after the first: 0 means 8 bytes and 2 means 24.
        const std::size_t length = (std::size_t(bytes[offset + 1]) + 1) * 8;
        // A routing header with segments left names a destination other than the header's.
        if (offset + length > totalLength || (next == routing && bytes[offset + 3] != 0))
            return false;
        next = bytes[offset];
        offset += length;
    }
    // Any fragment header is refused, even on a fragment that holds the whole datagram.
    if (next == fragment)
        return false;
    packet.family = Family::V6;
    packet.protocol = next;
    packet.length = totalLength;
    packet.headerLength = offset;
    return true;
}

/** Fills in the TCP or UDP part of `packet`; false if it is neither or does not fit. */
bool readTransport(std::span<const std::uint8_t> bytes, Packet &packet)
{
    // This cannot wrap, because both IP readers ensure that headerLength is at most length.
    const std::size_t available = packet.length - packet.headerLength;
    const std::uint8_t *header = bytes.data() + packet.headerLength;
    if (packet.protocol == protocolTcp) {
        const std::size_t dataOffset = std::size_t(header[12] >> 4) * 4;
        if (available < tcpHeaderSize || dataOffset < tcpHeaderSize || dataOffset > available)
            return false;
        packet.payloadOffset = packet.headerLength + dataOffset;
        packet.sequence = readBigEndian32(&header[4]);
        packet.acknowledgement = readBigEndian32(&header[8]);
        packet.tcpFlags = header[13];
    } else if (packet.protocol == protocolUdp) {
        // IPv6 forbids a UDP datagram without a checksum.
        if (available < udpHeaderSize || readBigEndian16(&header[4]) != available
            || (packet.family == Family::V6 && readBigEndian16(&header[6]) == 0))
            return false;
        packet.payloadOffset = packet.headerLength + udpHeaderSize;
    } else {
        return false;
    }
    // TCP and UDP both start with the source and destination ports, so the endpoints are read the
    // same way for either.
    const std::size_t addresses = sourceAddressOffset(packet.family);
    const std::size_t addressSize = packet.family == Family::V4 ? 4 : 16;
    packet.source = {addressAt(packet.family, &bytes[addresses]), readBigEndian16(&header[0])};
    packet.destination = {addressAt(packet.family, &bytes[addresses + addressSize]), readBigEndian16(&header[2])};
    return true;
}

} // namespace

Address Address::v4(const std::array<std::uint8_t, 4> &bytes)
{
    Address address;
    std::copy(bytes.begin(), bytes.end(), address.bytes.begin());
    return address;
}

Address Address::v6(const std::array<std::uint8_t, 16> &bytes)
{
    return {Family::V6, bytes};
}

bool Address::isGroup() const
{
    if (family == Family::V6)
        return bytes[0] == 0xff;
    // The mask matches first bytes 224 to 239. Only the all-ones address counts as broadcast here;
    // a subnet's own broadcast address does not.
    return (bytes[0] & 0xf0) == 0xe0 || (bytes[0] == 255 && bytes[1] == 255 && bytes[2] == 255 && bytes[3] == 255);
}

std::optional<Packet> parsePacket(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return std::nullopt;
    Packet packet;
    const int version = bytes[0] >> 4;
    // The size tests come first because the readers index into the fixed header without checking
    // that it is there.
    const bool ip = (version == 4 && bytes.size() >= 20 && readIpv4(bytes, packet))
                    || (version == 6 && bytes.size() >= 40 && readIpv6(bytes, packet));
    if (!ip || !readTransport(bytes, packet))
        return std::nullopt;
    return packet;
}

std::uint16_t readBigEndian16(const std::uint8_t *at)
{
    return std::uint16_t((at[0] << 8) | at[1]);
}

std::uint32_t readBigEndian32(const std::uint8_t *at)
{
    // The casts come before the shifts, since at[0] << 24 as an int could reach the sign bit.
    return (std::uint32_t(at[0]) << 24) | (std::uint32_t(at[1]) << 16) | (std::uint32_t(at[2]) << 8) | at[3];
}

void writeBigEndian16(std::uint8_t *at, std::uint16_t value)
{
    at[0] = std::uint8_t(value >> 8);
    at[1] = std::uint8_t(value);
}

void writeBigEndian32(std::uint8_t *at, std::uint32_t value)
{
    writeBigEndian16(at, std::uint16_t(value >> 16));
    writeBigEndian16(at + 2, std::uint16_t(value));
}

} // namespace capture
