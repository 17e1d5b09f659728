// The kill switch's filters: for given inputs, what Windows would decide for each kind of
// connection (the heaviest matching filter of its layer decides), and the inputs that are refused.
// Wine has no filtering engine that enforces anything; adding the filters is tried only for a
// clear answer, and what real Windows shows is listed in docs/full-device.md.
#include "capture/CaptureNetwork.h"
#include "common/windows/WfpKillSwitch.h"
#include "tests/windows/Check.h"

#include <windows.h>

#include <optional>

using namespace killswitch;

namespace {

/** @brief A connection as the ALE layers see it. */
struct Connection
{
    // Remote and local are seen from this machine on accept layers too: for an incoming connection
    // the remote port is the one the peer sends from.
    Layer layer;
    std::uint64_t interfaceLuid;
    IpAddress remote;
    std::uint16_t remotePort;
    std::uint16_t localPort;
    std::uint8_t protocol;
    std::vector<std::uint8_t> appId;
    bool loopback = false;
};

// The condition's number holds an interface, a port or a protocol depending on its field, while
// addresses and program identities have members of their own. A new field needs a case here, or
// its filters would never match in this model.
bool meets(const Connection &c, const Condition &condition)
{
    switch (condition.field) {
    case Condition::Field::Loopback:
        return c.loopback;
    case Condition::Field::LocalInterface:
        return c.interfaceLuid == condition.number;
    case Condition::Field::RemoteAddress:
        return c.remote == condition.address;
    case Condition::Field::RemotePort:
        return c.remotePort == condition.number;
    case Condition::Field::LocalPort:
        return c.localPort == condition.number;
    case Condition::Field::Protocol:
        return c.protocol == condition.number;
    case Condition::Field::AppId:
        return c.appId == condition.appId;
    }
    return false;
}

/** The action of the heaviest filter on the connection's layer whose conditions all hold. */
std::optional<Action> decide(const std::vector<Filter> &filters, const Connection &c)
{
    const Filter *winner = nullptr;
    for (const Filter &filter : filters) {
        // Conditions are joined by "and", starting from the layer. A filter without conditions
        // therefore matches everything on its layer, which is how a general block can be
        // expressed.
        bool all = filter.layer == c.layer;
        for (const Condition &condition : filter.conditions)
            all = all && meets(c, condition);
        // Equal weights that disagree would leave the order to Windows: that must not happen.
        if (all && winner && winner->weight == filter.weight)
            CHECK(winner->action == filter.action);
        // Only a strictly heavier filter replaces the winner. On a tie the first one stays, which
        // makes no difference as long as the check above holds.
        if (all && (!winner || filter.weight > winner->weight))
            winner = &filter;
    }
    // No match yields nullopt, which equals neither Permit nor Block. A connection that no filter
    // covers therefore fails its case and does not pass as allowed.
    return winner ? std::optional(winner->action) : std::nullopt;
}

IpAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    return IpAddress::fromV4({a, b, c, d});
}

// Builds an address from its first and last bytes: v6(0x20, 9) is 200d::9 and v6(0xff, 2) is
// ff0d::2. The second byte stays 0 when the first is 0, so that v6(0, 1) gives the loopback
// address ::1.
IpAddress v6(std::uint8_t first, std::uint8_t last)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = first;
    bytes[1] = first ? 0x0d : 0;
    bytes[15] = last;
    return IpAddress::fromV6(bytes);
}

// The two interface numbers only need to differ from each other and from the 1 used for loopback;
// no adapter is looked up.
constexpr std::uint64_t tunnel = 0x0001000000000077;
constexpr std::uint64_t wifi = 0x0047000000000003;
// These are the IANA protocol numbers for TCP and UDP.
constexpr std::uint8_t tcp = 6;
constexpr std::uint8_t udp = 17;
// Program identities are compared byte by byte, so short made-up ones do for the model.
const std::vector<std::uint8_t> service{'s', 'v', 'c'};
const std::vector<std::uint8_t> browser{'w', 'e', 'b'};

void eachConnectionGetsItsVerdict()
{
    const Inputs v4Relay{tunnel, v4(203, 0, 113, 9), 443, service};
    // An empty program identity leaves the relay's permit open to any program. The case with the
    // browser reaching this relay relies on that, while v4Relay admits only the service.
    const Inputs v6RelayAnyProgram{tunnel, v6(0x20, 9), 8443, {}};
    // The resolver addresses come from the constants of the capture code, so the cases follow if
    // those change.
    const IpAddress dns = IpAddress::fromV4(capture::network::dns4);
    const IpAddress dns6 = IpAddress::fromV6(capture::network::dns6);

    struct Case
    {
        const char *name;
        const Inputs &inputs;
        // In the rows below the values stand in the order layer, interface, remote address, remote
        // port, local port, protocol, program and loopback.
        Connection connection;
        Action verdict;
    } cases[] = {
        {"the web through Wi-Fi", v4Relay, {Layer::ConnectV4, wifi, v4(93, 184, 216, 34), 443, 50000, tcp, browser}, Action::Block},
        {"the web through the tunnel", v4Relay, {Layer::ConnectV4, tunnel, v4(93, 184, 216, 34), 443, 50000, tcp, browser}, Action::Permit},
        {"IPv6 through the tunnel", v4Relay, {Layer::ConnectV6, tunnel, v6(0x26, 1), 443, 50000, tcp, browser}, Action::Permit},
        {"IPv6 through Wi-Fi", v4Relay, {Layer::ConnectV6, wifi, v6(0x26, 1), 443, 50000, tcp, browser}, Action::Block},
        {"DNS to the tunnel's resolver", v4Relay, {Layer::ConnectV4, tunnel, dns, 53, 50001, udp, {}}, Action::Permit},
        {"DNS to the tunnel's IPv6 resolver", v4Relay, {Layer::ConnectV6, tunnel, dns6, 53, 50001, udp, {}}, Action::Permit},
        {"DNS to a public resolver through Wi-Fi", v4Relay, {Layer::ConnectV4, wifi, v4(8, 8, 8, 8), 53, 50001, udp, {}}, Action::Block},
        {"DNS over TCP through Wi-Fi", v4Relay, {Layer::ConnectV4, wifi, v4(8, 8, 8, 8), 53, 50002, tcp, {}}, Action::Block},
        {"DNS to a resolver on loopback", v4Relay, {Layer::ConnectV4, 1, v4(127, 0, 0, 1), 53, 50001, udp, {}, true}, Action::Block},
        {"the local proxy on loopback", v4Relay, {Layer::ConnectV4, 1, v4(127, 0, 0, 1), 10808, 50003, tcp, browser, true}, Action::Permit},
        {"loopback accepted, IPv6", v4Relay, {Layer::AcceptV6, 1, v6(0, 1), 50003, 10808, tcp, browser, true}, Action::Permit},
        {"the service to its relay", v4Relay, {Layer::ConnectV4, wifi, v4(203, 0, 113, 9), 443, 50004, tcp, service}, Action::Permit},
        {"another program to the relay", v4Relay, {Layer::ConnectV4, wifi, v4(203, 0, 113, 9), 443, 50004, tcp, browser}, Action::Block},
        {"the service to the relay over UDP", v4Relay, {Layer::ConnectV4, wifi, v4(203, 0, 113, 9), 443, 50004, udp, service}, Action::Block},
        {"the service to the relay's other port", v4Relay, {Layer::ConnectV4, wifi, v4(203, 0, 113, 9), 444, 50004, tcp, service}, Action::Block},
        {"the service elsewhere", v4Relay, {Layer::ConnectV4, wifi, v4(203, 0, 113, 10), 443, 50004, tcp, service}, Action::Block},
        {"any program to an IPv6 relay, unnamed", v6RelayAnyProgram, {Layer::ConnectV6, wifi, v6(0x20, 9), 8443, 50005, tcp, browser}, Action::Permit},
        {"the IPv6 relay's address on another port", v6RelayAnyProgram, {Layer::ConnectV6, wifi, v6(0x20, 9), 443, 50005, tcp, browser}, Action::Block},
        {"DHCP out", v4Relay, {Layer::ConnectV4, wifi, v4(255, 255, 255, 255), 67, 68, udp, {}}, Action::Permit},
        {"DHCP's answer", v4Relay, {Layer::AcceptV4, wifi, v4(192, 168, 1, 1), 67, 68, udp, {}}, Action::Permit},
        {"DHCPv6", v4Relay, {Layer::ConnectV6, wifi, v6(0xff, 2), 547, 546, udp, {}}, Action::Permit},
        {"a DHCP server's ports, reversed", v4Relay, {Layer::AcceptV4, wifi, v4(192, 168, 1, 20), 68, 67, udp, {}}, Action::Block},
        {"a connection from the LAN", v4Relay, {Layer::AcceptV4, wifi, v4(192, 168, 1, 20), 50006, 22, tcp, {}}, Action::Block},
        {"a connection from the tunnel", v4Relay, {Layer::AcceptV4, tunnel, v4(198, 18, 0, 2), 50006, 8080, tcp, {}}, Action::Permit},
    };
    for (const Case &c : cases) {
        std::string error;
        const std::vector<Filter> filters = filtersFor(c.inputs, error);
        CHECK(error.empty());
        const std::optional<Action> verdict = decide(filters, c.connection);
        // CHECK prints only its expression and source line, which are the same for all rows, so
        // the case is named here.
        if (verdict != c.verdict)
            std::fprintf(stderr, "case \"%s\" got the wrong verdict\n", c.name);
        CHECK(verdict == c.verdict);
    }
}

// Each row spoils one input and keeps the others valid, so the expected message can only come from
// that input. An all-zero IPv6 address counts as unknown, just like an unset one.
void inputsThatWouldOpenAHoleAreRefused()
{
    struct Case
    {
        Inputs inputs;
        std::string error;
    } cases[] = {
        {{0, v4(203, 0, 113, 9), 443, service}, "The tunnel adapter's interface is not known"},
        {{tunnel, IpAddress{}, 443, service}, "The relay's address is not known"},
        {{tunnel, IpAddress::fromV6({}), 443, service}, "The relay's address is not known"},
        {{tunnel, v4(203, 0, 113, 9), 0, service}, "The relay's port is not known"},
    };
    for (const Case &c : cases) {
        std::string error;
        // A refusal must return no filters at all, since a partial set could be installed by a
        // caller that overlooks the error.
        CHECK(filtersFor(c.inputs, error).empty());
        CHECK(error == c.error);
    }
}

void addingAnswersClearly()
{
    // Wine's filtering engine enforces nothing; what matters here is a clear answer, never a crash.
    std::string error;
    // On Wine this stays empty, and the filters below are then built for a relay that any program
    // may reach.
    std::vector<std::uint8_t> appId;
    if (!runsOnWine()) { // Wine (8) has no FwpmGetAppIdFromFileName0 and ends a program that calls it
        wchar_t self[MAX_PATH];
        // The test's own executable serves as a program file that is sure to exist.
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        appId = filterAppIdOf(self, error);
        CHECK(!appId.empty() && error.empty());
    }
    WfpKillSwitch killSwitch;
    const std::string engaged = killSwitch.engage(filtersFor({tunnel, v4(203, 0, 113, 9), 443, appId}, error));
    // Both outcomes are accepted, because adding filters depends on the system and on the rights
    // of the process. A failure has to name what failed, ahead of " failed: ".
    CHECK(engaged.empty() || engaged.find(" failed: ") != std::string::npos);
    // Called whether or not engage() succeeded, so releasing has to cope with a switch that was
    // never engaged.
    killSwitch.release();
    // filtersFor() returns an empty list for inputs it refuses. Passing that list on must give an
    // error, not a switch that seems engaged but blocks nothing.
    CHECK(killSwitch.engage({}) == "The kill switch has no filters to add");
}

} // namespace

// A failed check is counted and the run goes on, so one run reports all failures; the exit code is
// 1 if there were any.
int main()
{
    eachConnectionGetsItsVerdict();
    inputsThatWouldOpenAHoleAreRefused();
    addingAnswersClearly();
    return CHECK_DONE();
}
