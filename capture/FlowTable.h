#pragma once

#include "Packet.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

namespace capture {

using Clock = std::chrono::steady_clock;

/** How many flows a table holds and how long an idle or closed one stays. */
struct FlowLimits
{
    std::size_t maxFlows = 65000;
    /** Idle before the handshake completed (SYN retries included). */
    Clock::duration opening = std::chrono::minutes(4);
    /** Idle once established: at least the 2 h 4 min a NAT owes TCP keep-alives. */
    Clock::duration established = std::chrono::minutes(124);
    /**
     * After a reset or a FIN each way: late segments still translate, and the listener's
     * TIME_WAIT for the fake port (60 s on Linux) runs out before the port can serve again.
     */
    Clock::duration linger = std::chrono::seconds(60);
};

/** An application's TCP flow as the application sees it; an IPv4 address fills the first 4 bytes. */
struct FlowKey
{
    std::array<std::uint8_t, 16> source{};
    std::array<std::uint8_t, 16> destination{};
    std::uint16_t sourcePort = 0;
    std::uint16_t destinationPort = 0;

    bool operator==(const FlowKey &) const = default;
};

/**
 * The flows of one address family, each known by the fake port it was given: the source port
 * that the listener sees for it. Fresh ports go first, counting up from 1; a port freed by
 * expiry queues behind them, so it serves again as late as possible.
 */
class FlowTable
{
public:
    explicit FlowTable(FlowLimits limits = {});

    /** The fake port of the flow, or 0 if there is none. */
    std::uint16_t find(const FlowKey &key) const;
    /** Opens a flow for an application's SYN; 0 if the table is full. */
    std::uint16_t open(const FlowKey &key, Clock::time_point now);
    /** The flow that has `fakePort`, or null. */
    const FlowKey *flowOf(std::uint16_t fakePort) const;

    /** Follows the flow's handshake and close with the flags of each segment it carries. */
    void seenFromApp(std::uint16_t fakePort, std::uint8_t tcpFlags, Clock::time_point now);
    void seenFromListener(std::uint16_t fakePort, std::uint8_t tcpFlags, Clock::time_point now);

    /** Frees the flows whose time ran out; returns how many. */
    std::size_t expire(Clock::time_point now);

private:
    struct Flow
    {
        FlowKey key;
        std::uint8_t progress = 0; // Progress bits; 0 while the handshake is under way
        bool inUse = false;
        Clock::time_point deadline;
    };
    // Kept small: with the key map's node (about as much again) a full table of 65000 flows stays near 8 MB.
    static_assert(sizeof(Flow) <= 48);

    struct KeyHash
    {
        std::uint64_t seed;
        std::size_t operator()(const FlowKey &key) const noexcept;
    };

    void seen(Flow &flow, std::uint8_t tcpFlags, bool fromApp, Clock::time_point now);
    Flow *slotOf(std::uint16_t fakePort);

    FlowLimits limits_;
    /** Indexed by fake port - 1; grows as fresh ports are first handed out. */
    std::vector<Flow> slots_;
    std::deque<std::uint16_t> freedPorts_;
    std::unordered_map<FlowKey, std::uint16_t, KeyHash> ports_;
};

} // namespace capture
