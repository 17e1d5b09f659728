/*
 * Turns one line of text into a typed request, or into Malformed with a reason, and keeps no
 * state. parseRequest checks the characters first, then splits the line and chooses by verb and
 * word count. The arguments of up are parsed from left to right, so the first bad one decides the
 * reason.
 */
#include "Request.h"

#include <arpa/inet.h>

#include <charconv>
#include <vector>

namespace netd {

// Needs a family that has been set: with 0, inet_ntop fails and the zeroed buffer yields an empty
// string.
std::string Address::text() const
{
    char buffer[INET6_ADDRSTRLEN] = {};
    inet_ntop(family, bytes.data(), buffer, sizeof buffer);
    return buffer;
}

namespace {

// The result holds at least one word, so front() is valid even for an empty line. Two spaces in a
// row give an empty word, which the later checks refuse. The views point into `line` and must not
// outlive it.
std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> result;
    std::size_t start = 0;
    while (true) {
        const std::size_t space = line.find(' ', start);
        result.push_back(line.substr(start, space - start));
        if (space == std::string_view::npos)
            return result;
        start = space + 1;
    }
}

bool parseAddress(std::string_view word, Address &address)
{
    const std::string text(word); // inet_pton needs the terminating NUL
    // An IPv4 address fills only the first 4 of the 16 bytes; family tells how many count.
    if (inet_pton(AF_INET, text.c_str(), address.bytes.data()) == 1) {
        address.family = AF_INET;
        return true;
    }
    if (inet_pton(AF_INET6, text.c_str(), address.bytes.data()) == 1) {
        address.family = AF_INET6;
        return true;
    }
    return false;
}

bool parsePort(std::string_view word, std::uint16_t &port)
{
    // Digits only, no sign and no leading zero, so one port has one spelling.
    if (word.empty() || word.size() > 5 || word.front() == '0')
        return false;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // Five digits reach at most 99999, so `value` cannot overflow and the range check refuses
    // 65536 and up. from_chars stops at the first non-digit, so "80x" is caught by comparing
    // `end`.
    if (error != std::errc() || end != word.data() + word.size() || value < 1 || value > 65535)
        return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

/** A port as `parsePort` takes it, or "0" for none. */
bool parseOptionalPort(std::string_view word, std::uint16_t &port)
{
    // Taken before parsePort, which refuses any leading zero; "00" therefore still fails.
    if (word == "0") {
        port = 0;
        return true;
    }
    return parsePort(word, port);
}

} // namespace

Request parseRequest(std::string_view line)
{
    // Bytes from 0x80 up are negative where char is signed and fail the first test; where it is
    // unsigned they fail the second. A CR before the LF is refused too.
    for (const char c : line) {
        if (c < 0x20 || c > 0x7e)
            return Malformed{"the request holds a character other than printable ASCII"};
    }
    const std::vector<std::string_view> parts = words(line);
    const std::string_view verb = parts.front();
    if (verb == "down" || verb == "status") {
        if (parts.size() != 1)
            return Malformed{"'" + std::string(verb) + "' takes no arguments"};
        if (verb == "down")
            return Down{};
        return Status{};
    }
    if (verb != "up")
        return Malformed{"unknown request; expected up, down or status"};
    if (parts.size() != 6)
        return Malformed{"expected: up <relay-address> <relay-port> <block:0|1> <tcp-port-ipv4> <tcp-port-ipv6>"};
    Up up;
    if (!parseAddress(parts[1], up.relay))
        return Malformed{"the relay address is not an IPv4 or IPv6 address"};
    if (!parsePort(parts[2], up.relayPort))
        return Malformed{"the relay port is not a number from 1 to 65535"};
    if (parts[3] != "0" && parts[3] != "1")
        return Malformed{"block must be 0 or 1"};
    up.block = parts[3] == "1";
    if (!parseOptionalPort(parts[4], up.tcpPort4) || !parseOptionalPort(parts[5], up.tcpPort6))
        return Malformed{"a TCP listener's port is not a number from 0 to 65535"};
    return up;
}

} // namespace netd
