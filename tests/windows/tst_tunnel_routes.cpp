// The routes of full-device mode: the plan for given inputs, where each destination then goes by
// the longest matching prefix (with the system's own routes beside the plan), and the inputs that
// are refused. Wine's routing table is the host's and is left alone.
#include "common/windows/TunnelRoutes.h"
#include "tests/windows/Check.h"

#include <optional>

namespace {

// The checks only compare these two interface numbers, so they must differ, and the tunnel's may
// not be 0, which tunnelRoutes refuses as unknown.
constexpr std::uint64_t tunnel = 0x0001000000000077;
constexpr std::uint64_t wifi = 0x0047000000000003;

IpAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    return IpAddress::fromV4({a, b, c, d});
}

// Sets the first two bytes and the last one and leaves the rest zero: v6(0xfe, 0x80, 1) is
// fe80::1.
IpAddress v6(std::uint8_t first, std::uint8_t second, std::uint8_t last)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = first;
    bytes[1] = second;
    bytes[15] = last;
    return IpAddress::fromV6(bytes);
}

bool inPrefix(const IpAddress &address, const PlannedRoute &route)
{
    // The family has to be compared before the bits: a prefix of length 0 compares no bits, so an
    // IPv4 default route would otherwise match every IPv6 address.
    if (address.v6 != route.prefix.v6)
        return false;
    for (int bit = 0; bit < route.prefixLength; ++bit) {
        // Bits count from the top of each byte: bit 10 is mask 0x20 in byte 1.
        const int mask = 0x80 >> (bit % 8);
        if ((address.bytes[bit / 8] & mask) != (route.prefix.bytes[bit / 8] & mask))
            return false;
    }
    return true;
}

/** The route Windows picks: the longest prefix that holds the address. */
std::optional<PlannedRoute> pick(const std::vector<PlannedRoute> &table, const IpAddress &address)
{
    std::optional<PlannedRoute> best;
    // Only a strictly longer prefix replaces the best so far, so between equal lengths the earlier
    // entry stays; in the test's table the plan's routes come before the system's.
    for (const PlannedRoute &route : table)
        if (inPrefix(address, route) && (!best || route.prefixLength > best->prefixLength))
            best = route;
    return best;
}

void everyDestinationButTheRelayTakesTheTunnel()
{
    const IpAddress relay4 = v4(203, 0, 113, 9);
    const IpAddress relay6 = v6(0x20, 0x01, 9);
    const Gateway router{wifi, v4(192, 168, 1, 1)};
    const Gateway router6{wifi, v6(0xfe, 0x80, 1)};
    // What the system had: its default routes and the LAN on Wi-Fi.
    const std::vector<PlannedRoute> system{{IpAddress{}, 0, wifi, router.nextHop},
                                        {v4(192, 168, 1, 0), 24, wifi, {}},
                                        {IpAddress::fromV6({}), 0, wifi, router6.nextHop}};

    struct Case
    {
        const char *name;
        IpAddress relay;
        Gateway toRelay;
        IpAddress destination;
        std::uint64_t interfaceLuid;
        IpAddress nextHop;
    } cases[] = {
        {"a public address", relay4, router, v4(8, 8, 8, 8), tunnel, {}},
        {"the upper half", relay4, router, v4(200, 1, 2, 3), tunnel, {}},
        {"the lowest address", relay4, router, v4(0, 0, 0, 1), tunnel, {}},
        {"the highest address", relay4, router, v4(255, 255, 255, 254), tunnel, {}},
        {"the relay", relay4, router, relay4, wifi, router.nextHop},
        {"the relay's neighbour", relay4, router, v4(203, 0, 113, 10), tunnel, {}},
        {"IPv6", relay4, router, v6(0x26, 0x06, 1), tunnel, {}},
        {"IPv6, upper half", relay4, router, v6(0xfd, 0x00, 1), tunnel, {}},
        {"an IPv6 relay", relay6, router6, relay6, wifi, router6.nextHop},
        {"IPv4 beside an IPv6 relay", relay6, router6, v4(8, 8, 8, 8), tunnel, {}},
        {"a relay on the LAN's own link", v4(192, 168, 1, 7), Gateway{wifi, {}}, v4(192, 168, 1, 7), wifi, {}},
        // The LAN keeps its route; the kill switch is what stops traffic to it.
        {"the LAN", relay4, router, v4(192, 168, 1, 20), wifi, {}},
    };
    for (const Case &c : cases) {
        std::string error;
        std::vector<PlannedRoute> table = tunnelRoutes(tunnel, c.relay, c.toRelay, error);
        // The count is the same whichever family the relay has, since both families must be led
        // into the tunnel either way.
        CHECK(error.empty() && table.size() == 5);
        table.insert(table.end(), system.begin(), system.end());
        const std::optional<PlannedRoute> route = pick(table, c.destination);
        const bool right = route && route->interfaceLuid == c.interfaceLuid && route->nextHop == c.nextHop;
        if (!right)
            std::fprintf(stderr, "case \"%s\" takes the wrong route\n", c.name);
        CHECK(right);
    }
}

// Each row spoils one input and keeps the others usable, so the expected text shows which check
// refused it. A default-made address counts as an unknown relay, a default-made Gateway as no way
// there.
void inputsWithoutAWayAreRefused()
{
    const IpAddress relay = v4(203, 0, 113, 9);
    struct Case
    {
        std::uint64_t tunnelLuid;
        IpAddress relay;
        Gateway toRelay;
        std::string error;
    } cases[] = {
        {0, relay, {wifi, v4(192, 168, 1, 1)}, "The tunnel adapter's interface is not known"},
        {tunnel, {}, {wifi, v4(192, 168, 1, 1)}, "The relay's address is not known"},
        {tunnel, relay, {}, "No network leads to the relay"},
        {tunnel, relay, {tunnel, {}}, "The way to the relay goes through the tunnel itself"},
        {tunnel, relay, {wifi, v6(0xfe, 0x80, 1)}, "The gateway to the relay is of another address family"},
    };
    for (const Case &c : cases) {
        std::string error;
        // A refusal must come with no routes at all, not with part of a plan.
        CHECK(tunnelRoutes(c.tunnelLuid, c.relay, c.toRelay, error).empty());
        CHECK(error == c.error);
    }
}

void theCurrentWayIsFoundOrSaysWhy()
{
    std::string error;
    const Gateway way = currentGatewayTo(v4(192, 0, 2, 1), error);
    // The answer depends on the machine's network, so both outcomes pass: a way with a nonzero
    // interface, or an error that begins with this text, which rfind at position 0 tests.
    CHECK(error.empty() ? way.interfaceLuid != 0 : error.rfind("Finding the way to 192.0.2.1 failed: ", 0) == 0);
}

} // namespace

int main()
{
    everyDestinationButTheRelayTakesTheTunnel();
    inputsWithoutAWayAreRefused();
    theCurrentWayIsFoundOrSaysWhy();
    return CHECK_DONE();
}
