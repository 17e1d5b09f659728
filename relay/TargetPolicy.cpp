#include "TargetPolicy.h"

#include <algorithm>
#include <optional>

namespace relay {
namespace {

bool inRange(const asio::ip::address_v4 &address, std::uint32_t network, int prefix)
{
    const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t(0) << (32 - prefix);
    return (address.to_uint() & mask) == network;
}

bool isPrivateV4(const asio::ip::address_v4 &address)
{
    struct Range
    {
        std::uint32_t network;
        int prefix;
    };
    static constexpr Range denied[] = {
        {0x00000000, 8},  // 0.0.0.0/8: "this network"
        {0x0a000000, 8},  // 10.0.0.0/8
        {0x64400000, 10}, // 100.64.0.0/10: shared address space
        {0x7f000000, 8},  // 127.0.0.0/8: loopback
        {0xa9fe0000, 16}, // 169.254.0.0/16: link-local
        {0xac100000, 12}, // 172.16.0.0/12
        {0xc0a80000, 16}, // 192.168.0.0/16
        {0xe0000000, 3},  // 224.0.0.0 and up: multicast, reserved, broadcast
    };
    return std::any_of(std::begin(denied), std::end(denied), [&](const Range &range) { return inRange(address, range.network, range.prefix); });
}

/** The IPv4 address inside an IPv4-mapped (::ffff:a.b.c.d) or -compatible (::a.b.c.d) address. */
std::optional<asio::ip::address_v4> embeddedV4(const asio::ip::address_v6 &address)
{
    const auto bytes = address.to_bytes();
    const bool zeroPrefix = std::all_of(bytes.begin(), bytes.begin() + 10, [](unsigned char b) { return b == 0; });
    const bool mapped = zeroPrefix && bytes[10] == 0xff && bytes[11] == 0xff;
    const bool compatible = zeroPrefix && bytes[10] == 0 && bytes[11] == 0;
    if (!mapped && !compatible)
        return std::nullopt;
    return asio::ip::address_v4({bytes[12], bytes[13], bytes[14], bytes[15]});
}

/** One form per address: an IPv4-mapped IPv6 address is its IPv4 address. */
asio::ip::address canonical(const asio::ip::address &address)
{
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    return address;
}

} // namespace

TargetPolicy::TargetPolicy(bool allowPrivate, std::vector<asio::ip::tcp::endpoint> ownEndpoints)
    : m_allowPrivate(allowPrivate), m_ownEndpoints(std::move(ownEndpoints))
{
    for (auto &endpoint : m_ownEndpoints)
        endpoint.address(canonical(endpoint.address()));
}

bool TargetPolicy::allows(const asio::ip::tcp::endpoint &target) const
{
    const asio::ip::tcp::endpoint plain(canonical(target.address()), target.port());
    if (std::find(m_ownEndpoints.begin(), m_ownEndpoints.end(), plain) != m_ownEndpoints.end())
        return false;
    return m_allowPrivate || !isPrivate(plain.address());
}

bool TargetPolicy::isPrivate(const asio::ip::address &address)
{
    if (address.is_v4())
        return isPrivateV4(address.to_v4());
    const asio::ip::address_v6 v6 = address.to_v6();
    if (const auto v4 = embeddedV4(v6))
        return isPrivateV4(*v4); // also :: and ::1, which lie in 0.0.0.0/8
    const auto bytes = v6.to_bytes();
    const bool uniqueLocal = (bytes[0] & 0xfe) == 0xfc;              // fc00::/7
    const bool linkLocal = bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80; // fe80::/10
    const bool multicast = bytes[0] == 0xff;                           // ff00::/8
    return uniqueLocal || linkLocal || multicast;
}

} // namespace relay
