#pragma once

#include <array>
#include <cstdint>

/**
 * The addresses of full-device mode, shared by the privileged helper that sets the capture up
 * and the tunnel service that answers on it.
 *
 * The helper gives the TUN device `tun4`/`tun6`; packets that applications send into it are
 * rewritten to come from `fake4`/`fake6` and to go to the tunnel service's listener on the TUN's
 * own address, so the kernel's TCP terminates them. `dns4`/`dns6` is the resolver address the
 * desktop's DNS manager is given; any port-53 traffic is captured whatever its server.
 */
namespace capture::network {

constexpr std::array<std::uint8_t, 4> tun4{198, 18, 0, 1};
constexpr std::array<std::uint8_t, 4> fake4{198, 18, 0, 2};
constexpr std::array<std::uint8_t, 4> dns4{198, 18, 0, 53};
constexpr int prefix4 = 24;

constexpr std::array<std::uint8_t, 16> tun6{0xfd, 0x54, 0x77, 0x6b, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
constexpr std::array<std::uint8_t, 16> fake6{0xfd, 0x54, 0x77, 0x6b, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
constexpr std::array<std::uint8_t, 16> dns6{0xfd, 0x54, 0x77, 0x6b, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x53};
constexpr int prefix6 = 64;

/** Large, so that the kernel's TCP on both sides of the rewrite moves big segments. */
constexpr int mtu = 65000;

/** The routing table of the capture and the tag (`ip rule ... protocol`) of every rule it adds. */
constexpr int routeTable = 31340;
constexpr int ruleProtocol = 122;

} // namespace capture::network
