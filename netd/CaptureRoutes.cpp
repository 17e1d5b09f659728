/*
 * Configures a tunnel device and steers traffic into it by running a sequence of `ip` commands.
 * The device gets its addresses and a default route in a separate table; policy rules for each
 * address family then decide which packets consult that table. The rules carry a protocol tag and
 * the routes sit in their own table, which lets `clear` find them without remembering what `apply`
 * did.
 */
#include "CaptureRoutes.h"

#include "CaptureNetwork.h"
#include "IpTool.h"

#include <arpa/inet.h>

#include <cstring>
#include <vector>

namespace netd {

namespace {

namespace net = capture::network;

template<std::size_t N>
std::string addressText(const std::array<std::uint8_t, N> &bytes, int prefix)
{
    Address address;
    address.family = N == 4 ? AF_INET : AF_INET6;
    std::memcpy(address.bytes.data(), bytes.data(), N);
    return address.text() + "/" + std::to_string(prefix);
}

using Argv = std::vector<std::string>;

/** The rules of one address family, in the order of their priorities. */
std::vector<Argv> rulesFor(const char *family, const Up &request)
{
    const std::string table = std::to_string(net::routeTable);
    const std::string tag = std::to_string(net::ruleProtocol);
    // The offset sets the order, as the kernel tries lower priorities first. An empty selector
    // matches every packet.
    auto rule = [&](int offset, Argv selector, Argv action) {
        Argv argv{family, "rule", "add", "priority", std::to_string(CaptureRoutes::firstPriority + offset), "protocol", tag};
        argv.insert(argv.end(), selector.begin(), selector.end());
        argv.insert(argv.end(), action.begin(), action.end());
        return argv;
    };
    std::vector<Argv> rules;
    // True when both are IPv4 or both are not. The relay's own connection must use the main table,
    // or it would be routed into the tunnel it carries; the other family needs no such rule.
    const bool relayFamily = (request.relay.family == AF_INET) == (std::string(family) == "-4");
    if (relayFamily) {
        const std::string relay = request.relay.text() + (request.relay.family == AF_INET ? "/32" : "/128");
        rules.push_back(rule(0, {"to", relay, "ipproto", "tcp", "dport", std::to_string(request.relayPort)}, {"lookup", "main"}));
    }
    // Name lookups go into the tunnel whatever the server, also one on the LAN.
    rules.push_back(rule(1, {"ipproto", "tcp", "dport", "53"}, {"lookup", table}));
    rules.push_back(rule(1, {"ipproto", "udp", "dport", "53"}, {"lookup", table}));
    rules.push_back(rule(2, {}, {"lookup", "main", "suppress_prefixlength", "0"}));
    rules.push_back(rule(3, {}, {"lookup", table}));
    return rules;
}

} // namespace

bool CaptureRoutes::apply(const std::string &device, const Up &request, std::string &error)
{
    const std::string table = std::to_string(net::routeTable);
    // Order matters: the device must be up before routes can use it, and the rules come last so
    // that they never point to a table still without its routes.
    std::vector<Argv> steps{
        {"link", "set", "dev", device, "mtu", std::to_string(net::mtu)},
        {"-4", "address", "add", addressText(net::tun4, net::prefix4), "dev", device},
        {"-6", "address", "add", addressText(net::tun6, net::prefix6), "dev", device, "nodad"},
        {"link", "set", "dev", device, "up"},
        {"-4", "route", "add", "default", "dev", device, "table", table},
        {"-6", "route", "add", "default", "dev", device, "table", table},
    };
    for (const char *family : {"-4", "-6"}) {
        for (Argv &rule : rulesFor(family, request))
            steps.push_back(std::move(rule));
    }
    // Stops at the first failure and leaves the earlier steps in place; `clear` removes the rules
    // and the table's routes.
    for (const Argv &step : steps) {
        if (!runIp(step, error))
            return false;
    }
    return true;
}

// Can run whether or not `apply` finished, since it flushes by tag and table. The device's
// addresses and link state are not touched.
void CaptureRoutes::clear()
{
    const std::string table = std::to_string(net::routeTable);
    const std::string tag = std::to_string(net::ruleProtocol);
    std::string ignored; // an empty table or no tagged rule is what clearing wants anyway
    for (const char *family : {"-4", "-6"}) {
        runIp({family, "rule", "flush", "protocol", tag}, ignored);
        runIp({family, "route", "flush", "table", table}, ignored);
    }
}

} // namespace netd
