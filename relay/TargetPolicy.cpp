/*
 * Decides whether the relay may connect to an address and port. `allows` first brings the target
 * to one canonical form, then refuses the relay's own endpoints, and unless private targets are
 * allowed also refuses the relay's own addresses on any port and the ranges that `isPrivate`
 * knows. IPv6 addresses that carry an IPv4 address are judged by the IPv4 one, so that another
 * spelling does not get past the IPv4 ranges. `machineAddresses` is separate from that decision:
 * it lists the addresses of the machine's interfaces.
 */
#include "TargetPolicy.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace relay {
namespace {

bool inRange(const asio::ip::address_v4 &address, std::uint32_t network, int prefix)
{
    // Prefix 0 is a case of its own because shifting a 32-bit value by 32 is undefined.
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

// `prefix` may have at most 16 bytes, the length of the address, as the comparison runs over the
// whole prefix.
bool startsWith(const asio::ip::address_v6::bytes_type &bytes, std::initializer_list<unsigned char> prefix)
{
    return std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

/**
 * The IPv4 address that an IPv6 address leads to: IPv4-mapped (::ffff:a.b.c.d), -compatible
 * (::a.b.c.d), -translated (::ffff:0:a.b.c.d), NAT64 (64:ff9b::a.b.c.d) and 6to4
 * (2002:aabb:ccdd::/48).
 */
std::optional<asio::ip::address_v4> embeddedV4(const asio::ip::address_v6 &address)
{
    const auto bytes = address.to_bytes();
    const bool mapped = startsWith(bytes, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff});
    const bool compatible = startsWith(bytes, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const bool translated = startsWith(bytes, {0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0, 0});
    const bool nat64 = startsWith(bytes, {0, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0});
    // These four forms keep the IPv4 address in their last four bytes: 64:ff9b::a00:1 gives
    // 10.0.0.1.
    if (mapped || compatible || translated || nat64)
        return asio::ip::address_v4({bytes[12], bytes[13], bytes[14], bytes[15]});
    // 6to4 keeps it right after the two prefix bytes: 2002:a00:1:: gives 10.0.0.1.
    if (startsWith(bytes, {0x20, 0x02}))
        return asio::ip::address_v4({bytes[2], bytes[3], bytes[4], bytes[5]});
    return std::nullopt;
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
    // Tested before `m_allowPrivate`, so a client cannot connect the relay to itself even where
    // private targets are allowed.
    if (std::find(m_ownEndpoints.begin(), m_ownEndpoints.end(), plain) != m_ownEndpoints.end())
        return false;
    if (m_allowPrivate)
        return true;
    const bool ownAddress = std::any_of(m_ownEndpoints.begin(), m_ownEndpoints.end(),
                                        [&plain](const asio::ip::tcp::endpoint &own) { return own.address() == plain.address(); });
    return !ownAddress && !isPrivate(plain.address());
}

bool TargetPolicy::isPrivate(const asio::ip::address &address)
{
    if (address.is_v4())
        return isPrivateV4(address.to_v4());
    const asio::ip::address_v6 v6 = address.to_v6();
    if (const auto v4 = embeddedV4(v6))
        return isPrivateV4(*v4); // also :: and ::1, which lie in 0.0.0.0/8
    const auto bytes = v6.to_bytes();
    // The mask drops the lowest bit, so both fc and fd as first byte match.
    const bool uniqueLocal = (bytes[0] & 0xfe) == 0xfc;                  // fc00::/7
    // The top two bits of the second byte tell the next two ranges apart: fe80 to febf is
    // link-local, fec0 to feff site-local.
    const bool linkLocal = bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80; // fe80::/10
    const bool siteLocal = bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0xc0; // fec0::/10, deprecated but still routed locally
    // `embeddedV4` does not match this prefix, as its sixth byte is 1, so the whole range is
    // refused whatever IPv4 address it carries.
    const bool localNat64 = startsWith(bytes, {0, 0x64, 0xff, 0x9b, 0, 1}); // 64:ff9b:1::/48, a site's own translator
    const bool multicast = bytes[0] == 0xff;                               // ff00::/8
    return uniqueLocal || linkLocal || siteLocal || localNat64 || multicast;
}

// Returns an empty list when the system call fails. Entries that are neither IPv4 nor IPv6 are
// skipped.
std::vector<asio::ip::address> TargetPolicy::machineAddresses()
{
    std::vector<asio::ip::address> addresses;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return addresses;
    for (const ifaddrs *each = list; each; each = each->ifa_next) {
        // An interface may have an entry without an address, and reading its family would then
        // follow a null pointer.
        if (!each->ifa_addr)
            continue;
        if (each->ifa_addr->sa_family == AF_INET) {
            const auto *v4 = reinterpret_cast<const sockaddr_in *>(each->ifa_addr);
            // `address_v4` takes its number in host byte order, hence `ntohl`; the IPv6 bytes
            // below stay in network order, as `address_v6` expects them.
            addresses.push_back(asio::ip::address_v4(ntohl(v4->sin_addr.s_addr)));
        } else if (each->ifa_addr->sa_family == AF_INET6) {
            const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(each->ifa_addr);
            asio::ip::address_v6::bytes_type bytes;
            std::copy(std::begin(v6->sin6_addr.s6_addr), std::end(v6->sin6_addr.s6_addr), bytes.begin());
            // The scope id is part of the address when asio compares two of them.
            addresses.push_back(asio::ip::address_v6(bytes, v6->sin6_scope_id));
        }
    }
    freeifaddrs(list);
    return addresses;
}

} // namespace relay
