#pragma once

// The routes of full-device mode on Windows: every address through the tunnel adapter, except the
// relay, which keeps the way it had before. The plan is plain data (tunnelRoutes); TunnelRoutes
// puts it into the system's routing table. No Qt here.

#include "IpAddress.h"

#include <cstdint>
#include <string>
#include <vector>

/** @brief One route: where a prefix goes. */
struct PlannedRoute
{
    IpAddress prefix;
    std::uint8_t prefixLength = 0;
    std::uint64_t interfaceLuid = 0;
    IpAddress nextHop; ///< unspecified: the prefix is on the interface's own link

    bool operator==(const PlannedRoute &) const = default;
};

/** @brief The way to an address before the tunnel's routes: an interface and its gateway. */
struct Gateway
{
    std::uint64_t interfaceLuid = 0;
    IpAddress nextHop; ///< unspecified when the address is on that interface's link
};

/**
 * Two halves of each family's address space through the tunnel adapter (0.0.0.0/1 and
 * 128.0.0.0/1, ::/1 and 8000::/1), and a host route to the relay through `toRelay`. The halves
 * are longer than any default route, so they win whatever the metrics, and the system's own
 * default routes stay as they are, with nothing to put back. None, with a text in `error`, when
 * the relay's way already goes through the tunnel or the inputs are not known.
 */
std::vector<PlannedRoute> tunnelRoutes(std::uint64_t tunnelLuid, const IpAddress &relay, const Gateway &toRelay, std::string &error);

/** The way Windows takes to `address` now: ask before the tunnel's routes are in. */
Gateway currentGatewayTo(const IpAddress &address, std::string &error);

/** @brief Routes added to the system's table, removed when the object goes. */
class TunnelRoutes
{
public:
    TunnelRoutes() = default;
    ~TunnelRoutes();
    TunnelRoutes(const TunnelRoutes &) = delete;
    TunnelRoutes &operator=(const TunnelRoutes &) = delete;

    /**
     * Gives the tunnel adapter its addresses and MTU (capture/CaptureNetwork.h) and adds
     * `routes`; an error text, or empty. A route that exists already counts as added.
     */
    std::string add(std::uint64_t tunnelLuid, const std::vector<PlannedRoute> &routes);
    /** Removes the routes that `add` put in; the addresses go with the adapter. */
    void remove();

private:
    std::vector<PlannedRoute> m_added;
};
