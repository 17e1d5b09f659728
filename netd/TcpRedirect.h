#pragma once

#include "OwnedTable.h"
#include "Request.h"

#include <string>

namespace netd {

/**
 * @brief Sends every new TCP connection that the routes lead into the TUN device to the tunnel
 * service's listeners on loopback instead (nftables `redirect`, table `inet tarnwick_redirect`,
 * owned by netd): the kernel's TCP then ends each connection there directly, as a local proxy
 * would, and the service learns the real destination from the connection (SO_ORIGINAL_DST).
 * The device's packet rewrite stays for what this leaves to it.
 */
class TcpRedirect
{
public:
    /** Redirects to `request`'s listener ports (none for a family whose port is 0); true with nothing to redirect. */
    bool engage(const std::string &device, const Up &request, std::string &error);
    void release() { m_table.remove(); }

private:
    OwnedTable m_table{"inet tarnwick_redirect", "the TCP redirect"};
};

} // namespace netd
