#pragma once

#include "Frame.h"
#include "Packet.h"

#include <asio/ip/address.hpp>

#include <optional>

/** The capture's addresses as Asio's, and back. */
inline asio::ip::address addressOf(const capture::Address &address)
{
    if (address.family == capture::Family::V4)
        return asio::ip::address_v4({address.bytes[0], address.bytes[1], address.bytes[2], address.bytes[3]});
    return asio::ip::address_v6(address.bytes);
}

inline wire::Target targetOf(const capture::Endpoint &endpoint)
{
    return {addressOf(endpoint.address).to_string(), endpoint.port};
}

/**
 * The endpoint that `target`, an address literal from the relay, names in `family`: an IPv4
 * address may come as IPv6's mapped form. None for a name or the other family.
 */
inline std::optional<capture::Endpoint> endpointOf(const wire::Target &target, capture::Family family)
{
    asio::error_code notAnAddress;
    asio::ip::address address = asio::ip::make_address(target.host, notAnAddress);
    if (notAnAddress)
        return std::nullopt;
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    if (family == capture::Family::V4 && address.is_v4())
        return capture::Endpoint{capture::Address::v4(address.to_v4().to_bytes()), target.port};
    if (family == capture::Family::V6 && address.is_v6())
        return capture::Endpoint{capture::Address::v6(address.to_v6().to_bytes()), target.port};
    return std::nullopt;
}
