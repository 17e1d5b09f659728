/*
 * Plans the tunnel's routes and puts them into the system's table through the IP Helper functions.
 * The gateway from currentGatewayTo goes into tunnelRoutes, whose plan goes to TunnelRoutes::add;
 * that sets up the adapter first and then adds the routes one by one. m_added records each route
 * that is in, and remove, also run by the destructor, rebuilds the same rows from it to delete
 * them. The helpers at the top convert between IpAddress and the system's structures.
 */
#include "TunnelRoutes.h"
#include "WindowsText.h"
#include "capture/CaptureNetwork.h"

#include <winsock2.h>
#include <ws2ipdef.h>
#include <windows.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <cstring>

namespace {

SOCKADDR_INET socketAddressOf(const IpAddress &address)
{
    // Zeroed first, so that the port and the IPv6 scope, which are not set below, are 0.
    SOCKADDR_INET out{};
    if (address.v6) {
        out.Ipv6.sin6_family = AF_INET6;
        std::memcpy(&out.Ipv6.sin6_addr, address.bytes.data(), 16);
    } else {
        out.Ipv4.sin_family = AF_INET;
        std::memcpy(&out.Ipv4.sin_addr, address.bytes.data(), 4);
    }
    return out;
}

IpAddress addressOf(const SOCKADDR_INET &address)
{
    IpAddress out;
    out.v6 = address.si_family == AF_INET6;
    if (out.v6)
        std::memcpy(out.bytes.data(), &address.Ipv6.sin6_addr, 16);
    else
        std::memcpy(out.bytes.data(), &address.Ipv4.sin_addr, 4);
    return out;
}

IpAddress halfStart(bool v6)
{
    IpAddress start;
    start.v6 = v6;
    start.bytes[0] = 0x80;
    return start;
}

MIB_IPFORWARD_ROW2 rowOf(const PlannedRoute &route)
{
    MIB_IPFORWARD_ROW2 row;
    // Fills in defaults that plain zeroing would not give, such as endless lifetimes, so it must
    // come before the fields below.
    InitializeIpForwardEntry(&row);
    row.InterfaceLuid.Value = route.interfaceLuid;
    row.DestinationPrefix.Prefix = socketAddressOf(route.prefix);
    row.DestinationPrefix.PrefixLength = route.prefixLength;
    IpAddress hop = route.nextHop;
    hop.v6 = route.prefix.v6; // an on-link route names the unspecified address of its own family
    row.NextHop = socketAddressOf(hop);
    row.Metric = 0; // the interface's metric alone
    row.Protocol = RouteProtocolNetMgmt;
    return row;
}

std::string addAddress(std::uint64_t luid, const IpAddress &address, int prefixLength)
{
    MIB_UNICASTIPADDRESS_ROW row;
    InitializeUnicastIpAddressEntry(&row);
    row.InterfaceLuid.Value = luid;
    row.Address = socketAddressOf(address);
    row.OnLinkPrefixLength = UINT8(prefixLength);
    row.DadState = IpDadStatePreferred; // the tunnel's link has no neighbour to ask
    const DWORD code = CreateUnicastIpAddressEntry(&row);
    // An address that is already there counts as success, so setting up the same adapter again
    // does not fail here.
    if (code == NO_ERROR || code == ERROR_OBJECT_ALREADY_EXISTS)
        return {};
    return "Giving the tunnel adapter the address " + utf8Of(address.text()) + " failed: " + windowsErrorText(code);
}

/** A large MTU: the kernel's TCP on both sides of the tunnel service's rewrite then moves big segments. */
std::string setMtu(std::uint64_t luid, ADDRESS_FAMILY family)
{
    MIB_IPINTERFACE_ROW row;
    InitializeIpInterfaceEntry(&row);
    row.Family = family;
    row.InterfaceLuid.Value = luid;
    // Reads the present settings first, because SetIpInterfaceEntry takes the whole row; only the
    // fields changed below should differ.
    DWORD code = GetIpInterfaceEntry(&row);
    if (code == NO_ERROR) {
        row.NlMtu = capture::network::mtu;
        row.SitePrefixLength = 0; // Windows refuses the row with any other value for IPv4
        code = SetIpInterfaceEntry(&row);
    }
    return code == NO_ERROR ? std::string() : "Setting the tunnel adapter's MTU failed: " + windowsErrorText(code);
}

} // namespace

// `error` must be empty on entry: a text left from an earlier call also makes the result empty.
// The checks run in order and report the first that applies.
std::vector<PlannedRoute> tunnelRoutes(std::uint64_t tunnelLuid, const IpAddress &relay, const Gateway &toRelay, std::string &error)
{
    if (tunnelLuid == 0)
        error = "The tunnel adapter's interface is not known";
    else if (relay.isUnspecified())
        error = "The relay's address is not known";
    else if (toRelay.interfaceLuid == 0)
        error = "No network leads to the relay";
    else if (toRelay.interfaceLuid == tunnelLuid)
        error = "The way to the relay goes through the tunnel itself";
    else if (!toRelay.nextHop.isUnspecified() && toRelay.nextHop.v6 != relay.v6)
        error = "The gateway to the relay is of another address family";
    if (!error.empty())
        return {};

    std::vector<PlannedRoute> routes;
    for (const bool v6 : {false, true}) {
        IpAddress zero;
        zero.v6 = v6;
        // With a prefix length of 1 only the top bit is compared: a first byte of 100 falls in
        // this half, 200 in the next.
        routes.push_back({zero, 1, tunnelLuid, {}});
        routes.push_back({halfStart(v6), 1, tunnelLuid, {}});
    }
    // The full address length, 32 or 128 bits, makes this more specific than the halves, so the
    // relay's traffic keeps to its own interface. With two halves for each family the plan has
    // five routes.
    routes.push_back({relay, std::uint8_t(relay.v6 ? 128 : 32), toRelay.interfaceLuid, toRelay.nextHop});
    return routes;
}

Gateway currentGatewayTo(const IpAddress &address, std::string &error)
{
    const SOCKADDR_INET destination = socketAddressOf(address);
    MIB_IPFORWARD_ROW2 best{};
    SOCKADDR_INET source{};
    // No interface and no source address are given, so Windows chooses among all its routes.
    if (const DWORD code = GetBestRoute2(nullptr, 0, nullptr, &destination, 0, &best, &source); code != NO_ERROR) {
        error = "Finding the way to " + utf8Of(address.text()) + " failed: " + windowsErrorText(code);
        // An interface of 0 marks the failure, and tunnelRoutes turns such a gateway down.
        return {};
    }
    return {best.InterfaceLuid.Value, addressOf(best.NextHop)};
}

TunnelRoutes::~TunnelRoutes()
{
    remove();
}

std::string TunnelRoutes::add(std::uint64_t tunnelLuid, const std::vector<PlannedRoute> &routes)
{
    namespace network = capture::network;
    // All four calls run before the loop looks at their results; the first error is returned and
    // then no route is added.
    for (const std::string &error : {addAddress(tunnelLuid, IpAddress::fromV4(network::tun4), network::prefix4),
                                     addAddress(tunnelLuid, IpAddress::fromV6(network::tun6), network::prefix6),
                                     setMtu(tunnelLuid, AF_INET), setMtu(tunnelLuid, AF_INET6)})
        if (!error.empty())
            return error;
    for (const PlannedRoute &route : routes) {
        const MIB_IPFORWARD_ROW2 row = rowOf(route);
        const DWORD code = CreateIpForwardEntry2(&row);
        if (code != NO_ERROR && code != ERROR_OBJECT_ALREADY_EXISTS)
            return "Adding the route to " + utf8Of(route.prefix.text()) + "/" + std::to_string(route.prefixLength) + " failed: " + windowsErrorText(code);
        // Recorded at once, so that when a later route fails, remove or the destructor still takes
        // out the earlier ones. A route that existed already is recorded too, and so is deleted
        // with the rest.
        m_added.push_back(route);
    }
    return {};
}

void TunnelRoutes::remove()
{
    for (const PlannedRoute &route : m_added) {
        const MIB_IPFORWARD_ROW2 row = rowOf(route);
        DeleteIpForwardEntry2(&row);
    }
    // With the list empty, a second call does nothing, as when the destructor follows an explicit
    // remove.
    m_added.clear();
}
