#pragma once

#include "Relay.h"

#include <asio/ip/address.hpp>

#include <optional>

namespace relay {

/**
 * The relay's own DNS server, which `wire::resolverHost` port 53 names: `resolverAddress`, or
 * the first "nameserver" of the relay's /etc/resolv.conf; none when neither gives an address.
 * Its port is `resolverPort`.
 */
std::optional<asio::ip::address> ownDnsServer(const RelaySettings &settings);

} // namespace relay
