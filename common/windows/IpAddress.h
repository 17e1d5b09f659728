#pragma once

#include <array>
#include <cstdint>
#include <string>

// An IPv4 or IPv6 address as bytes in network order, the form in which the full-device parts
// (filters, routes, DNS) pass addresses between them. No Qt here.

struct IpAddress
{
    bool v6 = false;
    std::array<std::uint8_t, 16> bytes{}; ///< an IPv4 address fills the first four

    static IpAddress fromV4(const std::array<std::uint8_t, 4> &address)
    {
        IpAddress result;
        for (std::size_t i = 0; i < address.size(); ++i)
            result.bytes[i] = address[i];
        return result;
    }
    static IpAddress fromV6(const std::array<std::uint8_t, 16> &address) { return {true, address}; }

    bool isUnspecified() const
    {
        for (const std::uint8_t byte : bytes)
            if (byte != 0)
                return false;
        return true;
    }

    /** Dotted for IPv4; eight hexadecimal groups for IPv6, which every Windows parser takes. */
    std::wstring text() const
    {
        std::wstring out;
        if (!v6) {
            for (int i = 0; i < 4; ++i)
                out += (i ? L"." : L"") + std::to_wstring(bytes[i]);
            return out;
        }
        const wchar_t *const digits = L"0123456789abcdef";
        for (int group = 0; group < 8; ++group) {
            const unsigned value = unsigned(bytes[2 * group]) << 8 | bytes[2 * group + 1];
            std::wstring hex;
            for (unsigned rest = value; rest != 0 || hex.empty(); rest >>= 4)
                hex.insert(hex.begin(), digits[rest & 0xf]);
            out += (group ? L":" : L"") + hex;
        }
        return out;
    }

    bool operator==(const IpAddress &) const = default;
};
