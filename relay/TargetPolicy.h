#pragma once

#include <asio/ip/tcp.hpp>

#include <vector>

namespace relay {

/**
 * @brief Which addresses a client's stream may reach from the relay. By default none of the
 * relay's own machine and private networks: loopback, "this network", private, shared
 * (carrier-grade NAT), link-local and multicast ranges and their IPv4-mapped and -compatible
 * IPv6 forms; and never the relay's own listening endpoints, whatever the setting.
 */
class TargetPolicy
{
public:
    TargetPolicy(bool allowPrivate, std::vector<asio::ip::tcp::endpoint> ownEndpoints);

    bool allows(const asio::ip::tcp::endpoint &target) const;

    /** True for an address of the relay's machine or of a private or special-purpose range. */
    static bool isPrivate(const asio::ip::address &address);

private:
    bool m_allowPrivate;
    std::vector<asio::ip::tcp::endpoint> m_ownEndpoints;
};

} // namespace relay
