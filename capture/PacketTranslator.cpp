/*
 * Rewrites TCP packets so that a local listener ends the application's connections. A packet from
 * an application gets the fake address and its flow's fake port as source and the listener as
 * destination; the listener's answer comes back to that port, which finds the flow and restores
 * the original endpoints. handle parses the packet, picks the Side of its address family and sorts
 * out the listener's answers before it considers applications. UDP is not rewritten but returned
 * as a datagram with its two endpoints and payload.
 */
#include "PacketTranslator.h"

#include "CaptureNetwork.h"

namespace capture {

namespace {

Verdict write(std::size_t length)
{
    // A length of 0 gives the same default Verdict that handle returns for a packet it cannot
    // parse.
    return length == 0 ? Verdict{} : Verdict{Verdict::Action::Write, length, {}};
}

FlowKey keyOf(const Packet &packet)
{
    return {packet.source.address.bytes, packet.destination.address.bytes, packet.source.port,
            packet.destination.port};
}

} // namespace

// Each family has its own table, so the limits apply per family: a maxFlows of 65000 admits up to
// 130000 flows in all.
PacketTranslator::PacketTranslator(std::uint16_t listenerPort4, std::uint16_t listenerPort6, FlowLimits limits)
    : v4_{Address::v4(network::tun4), Address::v4(network::fake4), listenerPort4, FlowTable(limits)}
    , v6_{Address::v6(network::tun6), Address::v6(network::fake6), listenerPort6, FlowTable(limits)}
{
}

Verdict PacketTranslator::handle(std::span<std::uint8_t> buffer, std::size_t length, Clock::time_point now)
{
    if (length > buffer.size())
        return {};
    const std::optional<Packet> packet = parsePacket(buffer.first(length));
    if (!packet)
        return {};
    Side &side = sideOf(packet->family);
    if (packet->destination.address == side.fake)
        return packet->protocol == protocolTcp ? fromListener(buffer, *packet, side, now) : Verdict{};
    // Nothing but the listener speaks from these addresses; anything else would loop.
    if (packet->source.address == side.fake || packet->destination.address == side.tun)
        return {};
    return packet->protocol == protocolTcp ? fromApp(buffer, *packet, side, now) : fromUdp(buffer, *packet);
}

Verdict PacketTranslator::fromApp(std::span<std::uint8_t> buffer, const Packet &packet, Side &side,
                                  Clock::time_point now)
{
    const FlowKey key = keyOf(packet);
    std::uint16_t fakePort = side.flows.find(key);
    // A repeated SYN finds its flow above and keeps its fake port. A SYN that meets a full table,
    // or another segment without a flow, is left with port 0 and goes to the reset branch.
    if (fakePort == 0 && tcp::opensConnection(packet.tcpFlags))
        fakePort = side.flows.open(key, now);
    if (fakePort == 0)
        return (packet.tcpFlags & tcp::rst) ? Verdict{} : write(buildReset(buffer, packet)); // never reset a reset
    side.flows.seenFromApp(fakePort, packet.tcpFlags, now);
    rewriteEndpoints(buffer, packet, {side.fake, fakePort}, {side.tun, side.listenerPort});
    return write(packet.length);
}

Verdict PacketTranslator::fromListener(std::span<std::uint8_t> buffer, const Packet &packet, Side &side,
                                       Clock::time_point now)
{
    const FlowKey *flow = side.flows.flowOf(packet.destination.port);
    // Other sockets can also send from the TUN's address, so the source port has to be the
    // listener's too.
    if (packet.source != Endpoint{side.tun, side.listenerPort} || flow == nullptr)
        return {};
    const Endpoint app{{packet.family, flow->source}, flow->sourcePort};
    // The application must see the answer come from the server it dialled, so the flow's original
    // destination becomes the packet's source.
    const Endpoint destination{{packet.family, flow->destination}, flow->destinationPort};
    side.flows.seenFromListener(packet.destination.port, packet.tcpFlags, now);
    rewriteEndpoints(buffer, packet, destination, app);
    return write(packet.length);
}

Verdict PacketTranslator::fromUdp(std::span<std::uint8_t> buffer, const Packet &packet)
{
    // A datagram to a group goes nowhere: the tunnel carries datagrams to one host. No ICMP
    // error answers one sent to a group or from an address that cannot be answered.
    if (packet.destination.address.isGroup() || packet.source.address.isGroup())
        return {};
    return {Verdict::Action::Datagram, 0, {packet.source, packet.destination, buffer.subspan(packet.payloadOffset, packet.payloadSize())}};
}

std::optional<Endpoint> PacketTranslator::destinationOf(std::uint16_t fakePort, Family family) const
{
    // A fake port alone does not identify a flow: both tables count up from 1, so the same number
    // can be in use in each.
    const FlowTable &flows = family == Family::V4 ? v4_.flows : v6_.flows;
    const FlowKey *flow = flows.flowOf(fakePort);
    if (flow == nullptr)
        return std::nullopt;
    return Endpoint{{family, flow->destination}, flow->destinationPort};
}

std::size_t PacketTranslator::expire(Clock::time_point now)
{
    return v4_.flows.expire(now) + v6_.flows.expire(now);
}

} // namespace capture
