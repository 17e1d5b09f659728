#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace netd {

/** An IPv4 or IPv6 address as the kernel takes it. */
struct Address
{
    int family = 0; // AF_INET or AF_INET6
    std::array<std::uint8_t, 16> bytes{};

    /** The canonical text form (inet_ntop), for argv and rule texts built from parsed values. */
    std::string text() const;
};

/**
 * `up <relay-address> <relay-port> <block:0|1> <tcp-port-ipv4> <tcp-port-ipv6>`: capture
 * everything but the relay's link; new TCP connections go to the caller's listeners on
 * 127.0.0.1 and ::1 at those ports (0: none for that family, its TCP stays on the device).
 */
struct Up
{
    Address relay;
    std::uint16_t relayPort = 0;
    bool block = false;
    std::uint16_t tcpPort4 = 0;
    std::uint16_t tcpPort6 = 0;
};
struct Down {};
struct Status {};
/** A line that is not a request; `reason` says which part was wrong. */
struct Malformed
{
    std::string reason;
};

using Request = std::variant<Up, Down, Status, Malformed>;

/** The longest line a caller may send, its LF included. */
constexpr std::size_t maxLineLength = 512;

/** Parses one line (without its LF). Single spaces between words; nothing else is accepted. */
Request parseRequest(std::string_view line);

} // namespace netd
