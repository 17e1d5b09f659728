#pragma once

#include "OwnedTable.h"
#include "Request.h"

#include <string>

namespace netd {

/**
 * The kill switch: an nftables table `inet tarnwick`, owned by netd (`OwnedTable`), that drops
 * every packet leaving the machine except through the TUN device, to the relay's address and
 * port, on loopback, for DHCP and for IPv6 neighbour and router discovery. Drops count in the
 * named counter `dropped`. A dead netd cannot leave the machine cut off: the kernel removes the
 * table with its owner.
 */
class KillSwitch
{
public:
    /** Engages it for `device` and the relay, replacing an engaged one in the same transaction. */
    bool engage(const std::string &device, const Up &request, std::string &error);
    void release() { m_table.remove(); }
    bool engaged() const { return m_table.held(); }

private:
    OwnedTable m_table{"inet tarnwick", "the kill switch"};
};

} // namespace netd
