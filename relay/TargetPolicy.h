#pragma once

#include <asio/ip/tcp.hpp>

#include <vector>

namespace relay {

/**
 * @brief Which addresses a client's stream may reach from the relay. By default none of the
 * relay's own machine and private networks: the addresses of its own endpoints on any port,
 * loopback, "this network", private, shared (carrier-grade NAT), link-local and multicast
 * ranges, the IPv6 forms that carry an IPv4 address (mapped, compatible, translated, NAT64,
 * 6to4) when that address is one of those, and IPv6's own local ranges; and never the relay's
 * own endpoints themselves, whatever the setting.
 */
class TargetPolicy
{
public:
    TargetPolicy(bool allowPrivate, std::vector<asio::ip::tcp::endpoint> ownEndpoints);

    bool allows(const asio::ip::tcp::endpoint &target) const;

    /** True for an address of a private or special-purpose range, or one that leads into one. */
    static bool isPrivate(const asio::ip::address &address);
    /** The addresses of this machine's network interfaces; empty when they cannot be listed. */
    static std::vector<asio::ip::address> machineAddresses();

private:
    bool m_allowPrivate;
    std::vector<asio::ip::tcp::endpoint> m_ownEndpoints;
};

} // namespace relay
