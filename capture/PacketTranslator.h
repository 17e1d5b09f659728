#pragma once

#include "FlowTable.h"
#include "Packet.h"
#include "PacketWriter.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace capture {

/** What the tunnel service does with a packet it read from the TUN device. */
struct Verdict
{
    enum class Action {
        Drop,  ///< nothing to write
        Write, ///< write the first `length` bytes of the buffer back into the TUN device
        Datagram, ///< carry `datagram` through the tunnel; write what buildReply makes of each reply
    };

    Action action = Action::Drop;
    std::size_t length = 0;
    Datagram datagram;
};

/**
 * Lets the kernel's own TCP terminate every application flow captured on the TUN device: an
 * application's segment `S:sp -> D:dp` leaves as `fake:P -> tun:listener`, and the listener's
 * `tun:listener -> fake:P` comes back as `D:dp -> S:sp`, where P is the flow's fake port.
 *
 * A SYN beyond the table's cap, or a segment of a flow it does not know (one that expired, or
 * from before the service started), is answered with a reset: the application fails at once
 * instead of retrying for minutes. A segment from the listener to a fake port that has no flow
 * is dropped. UDP to one host goes to the service, which carries it or answers with ICMP port
 * unreachable (`buildPortUnreachable`); everything else is dropped.
 */
class PacketTranslator
{
public:
    /** The listener's port on the TUN device's IPv4 and IPv6 address. */
    PacketTranslator(std::uint16_t listenerPort4, std::uint16_t listenerPort6, FlowLimits limits = {});

    /**
     * Handles the `length` bytes at the start of `buffer`, read from the TUN device, in place;
     * `buffer` is the whole buffer (65535 bytes leave room for every answer).
     */
    Verdict handle(std::span<std::uint8_t> buffer, std::size_t length, Clock::time_point now);

    /** The application's destination of the flow that reaches the listener from `fakePort`. */
    std::optional<Endpoint> destinationOf(std::uint16_t fakePort, Family family) const;

    /** Frees the flows whose time ran out; returns how many. Call it every few seconds. */
    std::size_t expire(Clock::time_point now);

private:
    /** One address family's addresses, listener and flows. */
    struct Side
    {
        Address tun;
        Address fake;
        std::uint16_t listenerPort;
        FlowTable flows;
    };

    Verdict fromApp(std::span<std::uint8_t> buffer, const Packet &packet, Side &side, Clock::time_point now);
    Verdict fromListener(std::span<std::uint8_t> buffer, const Packet &packet, Side &side, Clock::time_point now);
    Verdict fromUdp(std::span<std::uint8_t> buffer, const Packet &packet);
    Side &sideOf(Family family) { return family == Family::V4 ? v4_ : v6_; }

    Side v4_;
    Side v6_;
};

} // namespace capture
