#include "KillSwitch.h"

#include <arpa/inet.h>
#include <nftables/libnftables.h>

namespace netd {

namespace {

std::string chainsFor(const std::string &device, const Up &request)
{
    const std::string table = "inet tarnwick";
    const std::string relayMatch = std::string(request.relay.family == AF_INET ? "ip" : "ip6") + " daddr "
        + request.relay.text() + " tcp dport " + std::to_string(request.relayPort);
    // The names and addresses here come from the kernel (the device) and from parsed binary
    // values (the relay), never from a caller's text.
    return "add table " + table + " { flags owner; }\n"
        "add counter " + table + " dropped\n"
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
        "add rule " + table + " forward counter name dropped drop\n";
}

} // namespace

KillSwitch::KillSwitch()
    : m_context(nft_ctx_new(NFT_CTX_DEFAULT))
{
    nft_ctx_buffer_output(m_context);
    nft_ctx_buffer_error(m_context);
}

KillSwitch::~KillSwitch()
{
    nft_ctx_free(m_context);
}

bool KillSwitch::engage(const std::string &device, const Up &request, std::string &error)
{
    const std::string replace = m_engaged ? "delete table inet tarnwick\n" : "";
    if (!run(replace + chainsFor(device, request), error))
        return false;
    m_engaged = true;
    return true;
}

void KillSwitch::release()
{
    std::string ignored; // a table that is already gone is what releasing wants
    if (m_engaged)
        run("delete table inet tarnwick\n", ignored);
    m_engaged = false;
}

bool KillSwitch::run(const std::string &commands, std::string &error)
{
    if (nft_run_cmd_from_buffer(m_context, commands.c_str()) == 0)
        return true;
    std::string said = nft_ctx_get_error_buffer(m_context);
    const std::size_t end = said.find('\n');
    error = "cannot set the kill switch's nftables table: " + said.substr(0, end);
    return false;
}

} // namespace netd
