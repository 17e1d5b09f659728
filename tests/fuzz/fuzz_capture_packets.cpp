// The capture's packet core: packets through the translator from applications and from the
// listener, time passing with expiry, and the answers it builds. Input: records of a control
// byte, a 16-bit length and that many packet bytes.
#include "CaptureNetwork.h"
#include "Checksum.h"
#include "PacketTranslator.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace capture;

namespace {

constexpr std::uint16_t listener4 = 40004;
constexpr std::uint16_t listener6 = 40006;

std::span<const std::uint8_t> segmentOf(std::span<const std::uint8_t> bytes, const Packet &packet)
{
    return bytes.subspan(packet.headerLength, packet.length - packet.headerLength);
}

/** The checksum the TCP/UDP segment's field would need: 0 when the field already holds it. */
std::uint16_t transportChecksum(std::span<const std::uint8_t> bytes, const Packet &packet)
{
    const std::span<const std::uint8_t> segment = segmentOf(bytes, packet);
    const std::uint32_t pseudo = checksum::pseudoHeader(packet.source.address.view(), packet.destination.address.view(),
                                                        packet.protocol, std::uint32_t(segment.size()));
    return checksum::finish(checksum::add(pseudo, segment));
}

std::uint16_t headerChecksum(std::span<const std::uint8_t> bytes, const Packet &packet)
{
    return checksum::finish(checksum::add(0, bytes.first(packet.headerLength)));
}

bool checksumsHold(std::span<const std::uint8_t> bytes, const Packet &packet)
{
    return (packet.family == Family::V6 || headerChecksum(bytes, packet) == 0) && transportChecksum(bytes, packet) == 0;
}

/** Gives a parsed packet the right checksums, so that a rewrite must keep them right. */
void fixChecksums(std::span<std::uint8_t> bytes, const Packet &packet)
{
    if (packet.family == Family::V4) {
        writeBigEndian16(&bytes[10], 0);
        writeBigEndian16(&bytes[10], headerChecksum(bytes, packet));
    }
    std::uint8_t *field = &bytes[packet.headerLength + (packet.protocol == protocolTcp ? 16 : 6)];
    writeBigEndian16(field, 0);
    const std::uint16_t value = transportChecksum(bytes, packet);
    writeBigEndian16(field, value == 0 && packet.protocol == protocolUdp ? 0xffff : value);
}

/** Makes the packet come from the listener to one of the first few fake ports. */
void asFromListener(std::span<std::uint8_t> bytes)
{
    const bool v4 = (bytes[0] >> 4) == 4;
    const std::size_t addresses = v4 ? 12 : 8;
    const std::size_t ports = v4 ? std::size_t(bytes[0] & 0x0f) * 4 : 40;
    if (bytes.size() < ports + 4)
        return;
    const std::span<const std::uint8_t> tun = v4 ? std::span<const std::uint8_t>(network::tun4) : network::tun6;
    const std::span<const std::uint8_t> fake = v4 ? std::span<const std::uint8_t>(network::fake4) : network::fake6;
    std::copy(tun.begin(), tun.end(), bytes.begin() + addresses);
    std::copy(fake.begin(), fake.end(), bytes.begin() + addresses + tun.size());
    writeBigEndian16(&bytes[ports], v4 ? listener4 : listener6);
    writeBigEndian16(&bytes[ports + 2], std::uint16_t(1 + bytes[ports + 3] % 16));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static std::vector<std::uint8_t> buffer(65535);
    PacketTranslator translator(listener4, listener6, FlowLimits{.maxFlows = 8});
    Clock::time_point now{};

    for (std::size_t at = 0; at + 3 <= size;) {
        const std::uint8_t control = data[at];
        const std::size_t length = std::min<std::size_t>(readBigEndian16(&data[at + 1]), size - at - 3);
        std::copy_n(data + at + 3, length, buffer.begin());
        at += 3 + length;
        const std::span<std::uint8_t> packet(buffer.data(), length);

        if ((control & 0x01) && length >= 40)
            asFromListener(packet);
        const std::optional<Packet> parsed = parsePacket(packet);
        if ((control & 0x02) && parsed)
            fixChecksums(packet, *parsed);
        const bool heldBefore = parsed && checksumsHold(packet, *parsed);

        const Verdict verdict = translator.handle(buffer, length, now);
        if (verdict.length > buffer.size() || (verdict.action == Verdict::Action::Write) != (verdict.length > 0))
            __builtin_trap();
        const std::optional<Packet> written = parsePacket(std::span(buffer).first(verdict.length));
        // A rewrite keeps right checksums right; a reset is built with them.
        if (written && written->protocol == protocolTcp && heldBefore && !checksumsHold(buffer, *written))
            __builtin_trap();

        if (verdict.action == Verdict::Action::Datagram) {
            const Datagram datagram = verdict.datagram;
            const std::uint8_t *payload = datagram.payload.data();
            if (payload < buffer.data() || payload + datagram.payload.size() > buffer.data() + length)
                __builtin_trap();
            // The service answers it, or refuses it with an error from its server.
            const bool refused = control & 0x04;
            const std::size_t built = refused ? buildPortUnreachable(buffer, datagram) : buildReply(buffer, datagram, datagram.payload);
            const std::optional<Packet> answer = parsePacket(std::span(buffer).first(built));
            const bool answerParses = answer && answer->protocol == protocolUdp && answer->source == datagram.server
                                      && answer->destination == datagram.client && checksumsHold(buffer, *answer);
            if (built == 0 || (!refused && !answerParses))
                __builtin_trap();
        }

        now += std::chrono::seconds(control >> 2) * 16;
        translator.expire(now);
        for (std::uint16_t port = 0; port <= 16; ++port) {
            const auto v4 = translator.destinationOf(port, Family::V4);
            const auto v6 = translator.destinationOf(port, Family::V6);
            if ((v4 && v4->address.family != Family::V4) || (v6 && v6->address.family != Family::V6))
                __builtin_trap();
        }
    }
    return 0;
}
