#pragma once

// The kill switch of full-device mode on Windows, as plain data: which Windows Filtering Platform
// filters to add so that nothing leaves the computer except through the tunnel's adapter, the
// tunnel service's own link to its relay, loopback and DHCP. WfpKillSwitch adds them. No Qt here.

#include "IpAddress.h"

#include <cstdint>
#include <string>
#include <vector>

namespace killswitch {

/** The ALE layers: connections going out and connections (or first datagrams) accepted, per family. */
enum class Layer { ConnectV4, ConnectV6, AcceptV4, AcceptV6 };

enum class Action { Permit, Block };

/** @brief One test that a connection must pass for its filter to match. */
struct Condition
{
    enum class Field {
        Loopback,       ///< the connection stays on this computer
        LocalInterface, ///< `number` is the interface's LUID
        RemoteAddress,  ///< exactly `address`
        RemotePort,     ///< `number`
        LocalPort,      ///< `number`
        Protocol,       ///< `number`: 6 TCP, 17 UDP
        AppId,          ///< the program, as Windows names it for filters (`appId`)
    };
    Field field;
    std::uint64_t number = 0;
    IpAddress address;
    std::vector<std::uint8_t> appId;

    bool operator==(const Condition &) const = default;
};

/** @brief One filter: where it sits, what it does to a connection that meets all its conditions. */
struct Filter
{
    std::wstring name;
    Layer layer;
    Action action;
    std::uint8_t weight; ///< 0 to 15; of the filters that match, the heaviest decides
    std::vector<Condition> conditions;

    bool operator==(const Filter &) const = default;
};

/** @brief What the filters depend on. */
struct Inputs
{
    std::uint64_t tunnelLuid = 0; ///< the tunnel adapter's interface
    IpAddress relayAddress;
    std::uint16_t relayPort = 0; ///< TCP
    /** The tunnel service's program as Windows names it; empty lets every program reach the relay. */
    std::vector<std::uint8_t> serviceAppId;
};

/**
 * The filters, heaviest first: everything through the tunnel's adapter; the service to its relay;
 * no DNS (port 53) anywhere else, loopback included; loopback; DHCP; and below them all, a block
 * of everything. None, with a text in `error`, for inputs that would open a hole.
 */
std::vector<Filter> filtersFor(const Inputs &inputs, std::string &error);

} // namespace killswitch
