#pragma once

#include "Request.h"

#include <string>

struct nft_ctx;

namespace netd {

/**
 * The kill switch: an nftables table `inet tarnwick` that drops every packet leaving the machine
 * except through the TUN device, to the relay's address and port, on loopback, for DHCP and for
 * IPv6 neighbour and router discovery. Drops count in the named counter `dropped`.
 *
 * The table is made with `flags owner` through this object's own netlink socket: only netd may
 * change it, another tool's `nft flush ruleset` leaves it, and the kernel removes it when netd's
 * process ends, so a dead netd cannot leave the machine cut off.
 */
class KillSwitch
{
public:
    KillSwitch();
    KillSwitch(const KillSwitch &) = delete;
    KillSwitch &operator=(const KillSwitch &) = delete;
    ~KillSwitch();

    /** Engages it for `device` and the relay, replacing an engaged one in the same transaction. */
    bool engage(const std::string &device, const Up &request, std::string &error);
    void release();
    bool engaged() const { return m_engaged; }

private:
    bool run(const std::string &commands, std::string &error);

    nft_ctx *m_context = nullptr;
    bool m_engaged = false;
};

} // namespace netd
