/*
 * Gives each TCP flow a port number and follows its handshake and close to decide when that number
 * may be reused. ports_ leads from a flow's key to its port and slots_ leads back, at index port -
 * 1; open and expire change both together. Segments reported for a live flow pass through seen,
 * which sets the deadline that expire later compares with the current time. A flow whose time ran
 * out stays in the table until expire is called.
 */
#include "FlowTable.h"

#include <limits>
#include <random>

namespace capture {

namespace {

constexpr std::size_t portCount = std::numeric_limits<std::uint16_t>::max(); // every port but 0

enum Progress : std::uint8_t {
    Established = 0x01, // the application acknowledged the listener's SYN
    FinFromApp = 0x02,
    FinFromListener = 0x04,
    Closing = 0x08,
};

} // namespace

std::size_t FlowTable::KeyHash::operator()(const FlowKey &key) const noexcept
{
    // Seeded per table, so that a local program cannot line its flows up in one bucket.
    std::uint64_t hash = seed;
    const auto mix = [&hash](std::uint8_t byte) { hash = (hash ^ byte) * 0x100000001b3ULL; };
    for (const std::uint8_t byte : key.source)
        mix(byte);
    for (const std::uint8_t byte : key.destination)
        mix(byte);
    mix(std::uint8_t(key.sourcePort >> 8));
    mix(std::uint8_t(key.sourcePort));
    mix(std::uint8_t(key.destinationPort >> 8));
    mix(std::uint8_t(key.destinationPort));
    // Multiplication carries differences only upwards, so the high bits are folded back into the
    // low ones.
    return std::size_t(hash ^ (hash >> 29));
}

FlowTable::FlowTable(FlowLimits limits)
    : limits_(limits)
    , ports_(0, KeyHash{(std::uint64_t(std::random_device{}()) << 32) | std::random_device{}()})
{
}

std::uint16_t FlowTable::find(const FlowKey &key) const
{
    const auto found = ports_.find(key);
    return found == ports_.end() ? 0 : found->second;
}

// The key must not be in the table yet: emplace would keep the old port while a second slot held
// the same key.
std::uint16_t FlowTable::open(const FlowKey &key, Clock::time_point now)
{
    // maxFlows may be set above the number of ports, so both bounds are needed.
    if (ports_.size() >= limits_.maxFlows || ports_.size() >= portCount)
        return 0;
    std::uint16_t port;
    if (slots_.size() < portCount) {
        slots_.emplace_back();
        port = std::uint16_t(slots_.size());
    } else {
        // Each port has a slot by now, yet fewer flows than ports are live, so at least one freed
        // port is waiting.
        port = freedPorts_.front();
        freedPorts_.pop_front();
    }
    slots_[port - 1] = Flow{key, 0, true, now + limits_.opening};
    ports_.emplace(key, port);
    return port;
}

const FlowKey *FlowTable::flowOf(std::uint16_t fakePort) const
{
    // An expired slot keeps its old key, so inUse has to be tested as well as the range.
    if (fakePort == 0 || fakePort > slots_.size() || !slots_[fakePort - 1].inUse)
        return nullptr;
    return &slots_[fakePort - 1].key;
}

FlowTable::Flow *FlowTable::slotOf(std::uint16_t fakePort)
{
    return flowOf(fakePort) ? &slots_[fakePort - 1] : nullptr;
}

void FlowTable::seenFromApp(std::uint16_t fakePort, std::uint8_t tcpFlags, Clock::time_point now)
{
    if (Flow *flow = slotOf(fakePort))
        seen(*flow, tcpFlags, true, now);
}

void FlowTable::seenFromListener(std::uint16_t fakePort, std::uint8_t tcpFlags, Clock::time_point now)
{
    if (Flow *flow = slotOf(fakePort))
        seen(*flow, tcpFlags, false, now);
}

// A reset from either side, or a FIN from both, starts the linger. The deadline then stays fixed
// unless the application sends a new SYN, which restarts the flow under the same fake port.
void FlowTable::seen(Flow &flow, std::uint8_t tcpFlags, bool fromApp, Clock::time_point now)
{
    // The application opens the same flow again while the old one lingers.
    if (fromApp && tcp::opensConnection(tcpFlags) && (flow.progress & Closing))
        flow.progress = 0;
    if (flow.progress & Closing)
        return; // late segments do not stretch the linger
    if (fromApp && (tcpFlags & (tcp::syn | tcp::ack)) == tcp::ack)
        flow.progress |= Established;
    if (tcpFlags & tcp::fin)
        flow.progress |= fromApp ? FinFromApp : FinFromListener;
    // The two FINs come in separate calls and in either order, which is why progress remembers
    // them.
    const bool finishedBothWays = (flow.progress & FinFromApp) && (flow.progress & FinFromListener);
    if ((tcpFlags & tcp::rst) || finishedBothWays) {
        flow.progress |= Closing;
        flow.deadline = now + limits_.linger;
    } else {
        flow.deadline = now + ((flow.progress & Established) ? limits_.established : limits_.opening);
    }
}

std::size_t FlowTable::expire(Clock::time_point now)
{
    std::size_t expired = 0;
    for (std::size_t index = 0; index < slots_.size(); ++index) {
        Flow &flow = slots_[index];
        // A deadline equal to now already counts as run out.
        if (!flow.inUse || flow.deadline > now)
            continue;
        // The slot is marked, not removed, because the position of every later slot is its fake
        // port.
        flow.inUse = false;
        ports_.erase(flow.key);
        freedPorts_.push_back(std::uint16_t(index + 1));
        ++expired;
    }
    return expired;
}

} // namespace capture
