/*
 * Turns the tunnel and relay details into a list of filters and calls nothing in Windows.
 * `filtersFor` first refuses incomplete inputs, then adds permits and blocks that overlap on
 * purpose: the weights settle which one wins. A DNS query to this computer itself matches both the
 * DNS block (13) and the loopback permit (12), so it is blocked; a relay on port 53 is permitted
 * at 14.
 */
#include "KillSwitchFilters.h"

namespace killswitch {
namespace {

constexpr std::uint8_t tunnelWeight = 15;
constexpr std::uint8_t relayWeight = 14;
// Above loopback and DHCP, so that no DNS query leaves but through the tunnel; below the relay,
// so that a relay listening on port 53 still works.
constexpr std::uint8_t dnsElsewhereWeight = 13;
// Loopback and DHCP share a weight because both are permits: whichever matches, the outcome is the
// same.
constexpr std::uint8_t localWeight = 12;
constexpr std::uint8_t everythingWeight = 0;

constexpr std::uint64_t tcp = 6;
constexpr std::uint64_t udp = 17;
constexpr std::uint64_t dnsPort = 53;

constexpr Layer allLayers[] = {Layer::ConnectV4, Layer::ConnectV6, Layer::AcceptV4, Layer::AcceptV6};

bool isV6(Layer layer)
{
    return layer == Layer::ConnectV6 || layer == Layer::AcceptV6;
}

Condition numberIs(Condition::Field field, std::uint64_t number)
{
    return {field, number, {}, {}};
}

} // namespace

std::vector<Filter> filtersFor(const Inputs &inputs, std::string &error)
{
    if (inputs.tunnelLuid == 0)
        error = "The tunnel adapter's interface is not known";
    else if (inputs.relayAddress.isUnspecified())
        error = "The relay's address is not known";
    else if (inputs.relayPort == 0)
        error = "The relay's port is not known";
    // `error` must come in empty: text left from an earlier call would also end here, with no
    // filters.
    if (!error.empty())
        return {};

    std::vector<Filter> filters;
    for (const Layer layer : allLayers)
        filters.push_back({L"Everything through the tunnel", layer, Action::Permit, tunnelWeight,
                           {numberIs(Condition::Field::LocalInterface, inputs.tunnelLuid)}});

    // All conditions must hold together, so another port or protocol at the relay's address is not
    // covered by this permit.
    std::vector<Condition> relay{{Condition::Field::RemoteAddress, 0, inputs.relayAddress, {}},
                                 numberIs(Condition::Field::Protocol, tcp), numberIs(Condition::Field::RemotePort, inputs.relayPort)};
    if (!inputs.serviceAppId.empty())
        relay.push_back({Condition::Field::AppId, 0, {}, inputs.serviceAppId});
    // One filter is enough: the service opens this connection itself, so only the outgoing layer
    // of the relay's address family is needed.
    filters.push_back({L"The tunnel service to its relay", inputs.relayAddress.v6 ? Layer::ConnectV6 : Layer::ConnectV4, Action::Permit,
                       relayWeight, relay});

    for (const Layer layer : allLayers)
        filters.push_back({L"No DNS but through the tunnel", layer, Action::Block, dnsElsewhereWeight,
                           {numberIs(Condition::Field::RemotePort, dnsPort)}});
    for (const Layer layer : allLayers)
        filters.push_back({L"Loopback", layer, Action::Permit, localWeight, {{Condition::Field::Loopback, 0, {}, {}}}});
    for (const Layer layer : allLayers) {
        // The client's port and the server's: 68 and 67 for DHCP, 546 and 547 for DHCPv6.
        const bool v6 = isV6(layer);
        // Local and remote are seen from this computer in both directions, so the same port pair
        // fits the outgoing and the accepting layers.
        filters.push_back({L"DHCP", layer, Action::Permit, localWeight,
                           {numberIs(Condition::Field::Protocol, udp), numberIs(Condition::Field::LocalPort, v6 ? 546 : 68),
                            numberIs(Condition::Field::RemotePort, v6 ? 547 : 67)}});
    }
    // With no conditions the filter matches every connection, and weight 0 lets each permit above
    // override it.
    for (const Layer layer : allLayers)
        filters.push_back({L"Nothing else", layer, Action::Block, everythingWeight, {}});
    return filters;
}

} // namespace killswitch
