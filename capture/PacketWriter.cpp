/*
 * Builds IPv4 and IPv6 packets in place: TCP resets, UDP datagrams and ICMP errors, plus a rewrite
 * of a TCP segment's addresses and ports. A builder first checks the size with `fits`, then moves
 * the bytes it must keep, and only then writes the IP header, the message header and, last, the
 * checksum over them. That order matters because the input may lie in the same buffer that the
 * answer overwrites. For the same reason addresses, ports and sequence numbers are taken from the
 * parsed `Packet` or `Datagram`, not from the buffer.
 */
#include "PacketWriter.h"

#include "Checksum.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace capture {

namespace {

constexpr std::size_t tcpHeaderSize = 20;
constexpr std::size_t udpHeaderSize = 8;
constexpr std::size_t icmpHeaderSize = 8;
constexpr std::size_t ipv6MinimumMtu = 1280;
constexpr std::size_t maxIpv4Length = 65535;
constexpr std::size_t maxIpv6Payload = 65535;
constexpr std::uint8_t hopLimit = 64;

/** Whether a packet with `payloadSize` bytes after the IP header fits `buffer` and the IP length fields. */
bool fits(std::span<const std::uint8_t> buffer, Family family, std::size_t payloadSize)
{
    // The IPv4 length field counts the header, the IPv6 one does not: an IPv4 packet ends at 65535
    // bytes in all, an IPv6 packet at 40 + 65535 = 65575.
    const std::size_t total = ipHeaderSize(family) + payloadSize;
    const bool lengthFits = family == Family::V4 ? total <= maxIpv4Length : payloadSize <= maxIpv6Payload;
    return lengthFits && total <= buffer.size();
}

/** Writes the IP header of a packet with `payloadSize` bytes after it; returns the header's size. */
std::size_t writeIpHeader(std::uint8_t *at, const Address &source, const Address &destination, std::uint8_t protocol,
                          std::size_t payloadSize)
{
    const std::size_t headerSize = ipHeaderSize(source.family);
    // The buffer may still hold an older packet. Clearing it zeroes the fields not set below and
    // the IPv4 checksum field, which must be 0 while the header is summed.
    std::fill_n(at, headerSize, std::uint8_t(0));
    if (source.family == Family::V4) {
        at[0] = 0x45;
        writeBigEndian16(at + 2, std::uint16_t(headerSize + payloadSize));
        writeBigEndian16(at + 6, 0x4000); // Don't Fragment
        at[8] = hopLimit;
        at[9] = protocol;
    } else {
        at[0] = 0x60;
        writeBigEndian16(at + 4, std::uint16_t(payloadSize));
        at[6] = protocol;
        at[7] = hopLimit;
    }
    const std::size_t addresses = sourceAddressOffset(source.family);
    std::copy_n(source.bytes.begin(), source.view().size(), at + addresses);
    std::copy_n(destination.bytes.begin(), destination.view().size(), at + addresses + source.view().size());
    // Comes last because the sum covers the lengths and addresses written above; an IPv6 header
    // has no checksum.
    if (source.family == Family::V4)
        writeBigEndian16(at + 10, checksum::finish(checksum::add(0, {at, headerSize})));
    return headerSize;
}

/** Fills in the checksum at `field` (an offset into `segment`) of a TCP, UDP, ICMP or ICMPv6 message. */
void writeChecksum(std::span<std::uint8_t> segment, std::size_t field, const Address &source,
                   const Address &destination, std::uint8_t protocol)
{
    // ICMP for IPv4 sums the message alone, while TCP, UDP and ICMPv6 also cover the addresses,
    // length and protocol. The caller must have zeroed the checksum field, since it is summed with
    // the rest of the segment.
    const std::uint32_t pseudo = protocol == protocolIcmp
                                     ? 0
                                     : checksum::pseudoHeader(source.view(), destination.view(), protocol,
                                                              std::uint32_t(segment.size()));
    std::uint16_t value = checksum::finish(checksum::add(pseudo, segment));
    if (protocol == protocolUdp && value == 0)
        value = 0xffff; // 0 would say "no checksum"
    writeBigEndian16(&segment[field], value);
}

} // namespace

void rewriteEndpoints(std::span<std::uint8_t> bytes, const Packet &packet, const Endpoint &source,
                      const Endpoint &destination)
{
    // Both new endpoints must be of the packet's family: the size of the source address sets the
    // layout for all the copies below.
    const std::size_t addressSize = source.address.view().size();
    std::uint8_t *addresses = bytes.data() + sourceAddressOffset(packet.family);
    std::uint8_t *segment = bytes.data() + packet.headerLength;

    // Both addresses and both ports, as the pseudo-header and the TCP header hold them.
    std::array<std::uint8_t, 36> before{};
    std::array<std::uint8_t, 36> after{};
    // Two addresses and two 16-bit ports: 2 * 4 + 4 = 12 bytes for IPv4, 2 * 16 + 4 = 36 for IPv6,
    // which is the arrays' full size.
    const std::size_t covered = 2 * addressSize + 4;
    std::copy_n(addresses, 2 * addressSize, before.begin());
    std::copy_n(segment, 4, before.begin() + 2 * addressSize);
    std::copy_n(source.address.bytes.begin(), addressSize, after.begin());
    std::copy_n(destination.address.bytes.begin(), addressSize, after.begin() + addressSize);
    writeBigEndian16(&after[2 * addressSize], source.port);
    writeBigEndian16(&after[2 * addressSize + 2], destination.port);

    // The checksums are adjusted by the difference between old and new bytes, so the payload is
    // not summed again. The TCP checksum covers addresses and ports, the IPv4 header checksum only
    // the 8 address bytes.
    checksum::update(segment + 16, {before.data(), covered}, {after.data(), covered});
    if (packet.family == Family::V4)
        checksum::update(bytes.data() + 10, {before.data(), 8}, {after.data(), 8});
    std::copy_n(after.begin(), 2 * addressSize, addresses);
    std::copy_n(after.begin() + 2 * addressSize, 4, segment);
}

std::size_t buildReset(std::span<std::uint8_t> buffer, const Packet &packet)
{
    if (!fits(buffer, packet.family, tcpHeaderSize))
        return 0;
    // RFC 9293 3.10.7.1: answer the segment's acknowledgement, or acknowledge all it occupied.
    const bool answersAck = packet.tcpFlags & tcp::ack;
    // SYN and FIN each take one sequence number, like a byte of payload. A bare SYN with sequence
    // 1000 is answered with sequence 0, acknowledgement 1001 and RST|ACK; a segment that
    // acknowledges 5000 gets sequence 5000 and RST alone. The unsigned sum wraps at 2^32, as TCP
    // sequence numbers do.
    const std::uint32_t occupied = std::uint32_t(packet.payloadSize()) + ((packet.tcpFlags & tcp::syn) ? 1 : 0)
                                   + ((packet.tcpFlags & tcp::fin) ? 1 : 0);
    const std::uint32_t sequence = answersAck ? packet.acknowledgement : 0;
    const std::uint32_t acknowledgement = answersAck ? 0 : packet.sequence + occupied;

    const std::size_t headerSize
        = writeIpHeader(buffer.data(), packet.destination.address, packet.source.address, protocolTcp, tcpHeaderSize);
    const std::span<std::uint8_t> segment = buffer.subspan(headerSize, tcpHeaderSize);
    std::fill(segment.begin(), segment.end(), std::uint8_t(0));
    writeBigEndian16(&segment[0], packet.destination.port);
    writeBigEndian16(&segment[2], packet.source.port);
    writeBigEndian32(&segment[4], sequence);
    writeBigEndian32(&segment[8], acknowledgement);
    // The header length in 32-bit words, 5, belongs in the upper four bits: 0x50.
    segment[12] = std::uint8_t(tcpHeaderSize / 4) << 4;
    segment[13] = answersAck ? tcp::rst : tcp::rst | tcp::ack;
    writeChecksum(segment, 16, packet.destination.address, packet.source.address, protocolTcp);
    return headerSize + tcpHeaderSize;
}

std::size_t buildPortUnreachable(std::span<std::uint8_t> buffer, const Packet &packet)
{
    const bool v4 = packet.family == Family::V4;
    const std::size_t headerSize = ipHeaderSize(packet.family);
    // Without IPv4 options this quotes 20 + 8 = 28 bytes, for an answer of 56. IPv6 quotes at most
    // 1280 - 40 - 8 = 1232 bytes, so the answer stays within the minimum MTU.
    const std::size_t quoted
        = v4 ? packet.headerLength + 8 : std::min(packet.length, ipv6MinimumMtu - headerSize - icmpHeaderSize);
    if (!fits(buffer, packet.family, icmpHeaderSize + quoted))
        return 0;
    // The quote starts where the new header goes, so it must move first; source and target
    // overlap, hence memmove.
    std::memmove(buffer.data() + headerSize + icmpHeaderSize, buffer.data(), quoted);

    const std::uint8_t protocol = v4 ? protocolIcmp : protocolIcmp6;
    writeIpHeader(buffer.data(), packet.destination.address, packet.source.address, protocol, icmpHeaderSize + quoted);
    const std::span<std::uint8_t> message = buffer.subspan(headerSize, icmpHeaderSize + quoted);
    std::fill_n(message.begin(), icmpHeaderSize, std::uint8_t(0));
    message[0] = v4 ? 3 : 1; // destination unreachable
    message[1] = v4 ? 3 : 4; // port unreachable
    writeChecksum(message, 2, packet.destination.address, packet.source.address, protocol);
    return headerSize + message.size();
}

std::size_t buildDatagram(std::span<std::uint8_t> buffer, const Endpoint &source, const Endpoint &destination,
                          std::span<const std::uint8_t> payload)
{
    const Family family = source.address.family;
    if (destination.address.family != family || !fits(buffer, family, udpHeaderSize + payload.size()))
        return 0;
    const std::size_t headerSize = ipHeaderSize(family);
    // The payload may lie where the headers go, so it moves before they are written. An empty span
    // may have a null pointer, which memmove must not get even for zero bytes.
    if (!payload.empty())
        std::memmove(buffer.data() + headerSize + udpHeaderSize, payload.data(), payload.size());

    writeIpHeader(buffer.data(), source.address, destination.address, protocolUdp, udpHeaderSize + payload.size());
    const std::span<std::uint8_t> datagram = buffer.subspan(headerSize, udpHeaderSize + payload.size());
    writeBigEndian16(&datagram[0], source.port);
    writeBigEndian16(&datagram[2], destination.port);
    writeBigEndian16(&datagram[4], std::uint16_t(datagram.size()));
    // These bytes can be left over from an earlier packet, and the sum needs a zero here.
    writeBigEndian16(&datagram[6], 0);
    writeChecksum(datagram, 6, source.address, destination.address, protocolUdp);
    return headerSize + datagram.size();
}

std::size_t buildReply(std::span<std::uint8_t> buffer, const Datagram &datagram, std::span<const std::uint8_t> answer)
{
    return buildDatagram(buffer, datagram.server, datagram.client, answer);
}

std::size_t buildPortUnreachable(std::span<std::uint8_t> buffer, const Datagram &datagram)
{
    // Rebuilds the datagram as the client sent it, client to server, so that there is a packet to
    // parse and quote. Its IP header is a new one, not a copy of the original. The answer gets the
    // whole buffer because it can be longer than the datagram: an empty IPv4 one has 28 bytes, its
    // answer 56.
    const std::size_t length = buildDatagram(buffer, datagram.client, datagram.server, datagram.payload);
    const auto packet = length == 0 ? std::nullopt : parsePacket(buffer.first(length));
    return packet ? buildPortUnreachable(buffer, *packet) : 0;
}

} // namespace capture
