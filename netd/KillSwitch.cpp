/*
 * Writes the nft commands for a table whose output and forward chains drop by default, and hands
 * them to OwnedTable::make in one buffer. The exceptions and the drop policy therefore take effect
 * together, with no moment in which only one of them applies.
 */
#include "KillSwitch.h"

#include <sys/socket.h>

namespace netd {

// An accept ends the evaluation of its chain, so the counting drop has to stay the last rule of
// each chain. The policy would drop the same packets, but without counting them.
bool KillSwitch::engage(const std::string &device, const Up &request, std::string &error)
{
    const std::string &table = m_table.name();
    // An inet table sees both families, so the match must name ip or ip6. For port 443 it ends in
    // "tcp dport 443".
    const std::string relayMatch = std::string(request.relay.family == AF_INET ? "ip" : "ip6") + " daddr "
        + request.relay.text() + " tcp dport " + std::to_string(request.relayPort);
    // The names and addresses here come from the kernel (the device) and from parsed binary
    // values (the relay), never from a caller's text.
    return m_table.make("add counter " + table + " dropped\n"
        "add chain " + table + " output { type filter hook output priority filter; policy drop; }\n"
        "add chain " + table + " forward { type filter hook forward priority filter; policy drop; }\n"
        "add rule " + table + " output oifname \"lo\" accept\n"
        "add rule " + table + " output oifname \"" + device + "\" accept\n"
        "add rule " + table + " output " + relayMatch + " accept\n"
        "add rule " + table + " output udp sport 68 udp dport 67 accept\n"
        "add rule " + table + " output udp sport 546 udp dport 547 accept\n"
        "add rule " + table + " output icmpv6 type { nd-router-solicit, nd-router-advert, nd-neighbor-solicit, nd-neighbor-advert } accept\n"
        "add rule " + table + " output counter name dropped drop\n"
        "add rule " + table + " forward oifname \"" + device + "\" accept\n"
        "add rule " + table + " forward counter name dropped drop\n",
        error);
}

} // namespace netd
