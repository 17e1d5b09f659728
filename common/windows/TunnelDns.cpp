/*
 * Turns a list of servers into the text and raw bytes that Windows expects for its DNS settings,
 * and puts them in place. pointInterfaceAt calls the system function when it is found and
 * otherwise falls back to writeInterfaceNameServers; addNameRule writes what nameRuleValues builds
 * and ends with rereadNameRules. The registry writes made here go through m_registry. The first
 * error ends a method and comes back as text, with earlier changes left in place.
 */
#include "TunnelDns.h"
#include "WindowsText.h"

#include <winsock2.h>
#include <windows.h>
#include <objbase.h>

namespace {

/** Our rule's key name: a GUID, as the rules that Windows' own tools write are named. */
const wchar_t *const ruleName = L"{d9bfd809-e241-4a4a-93da-3f6feed36946}";

// From the Windows SDK's netioapi.h (SetInterfaceDnsSettings, Windows 10 2004 and later) and
// userenv.h, which MinGW's headers lack or which older Windows lack at run time.
struct DnsInterfaceSettings
{
    // Windows reads this struct through a bare pointer, so the order and width of the fields are
    // fixed, including those that are not set here.
    ULONG Version;
    ULONG64 Flags;
    PWSTR Domain;
    PWSTR NameServer;
    PWSTR SearchList;
    ULONG RegistrationEnabled;
    ULONG RegisterAdapterName;
    ULONG EnableLLMNR;
    ULONG QueryAdapterName;
    PWSTR ProfileNameServer;
};
constexpr ULONG dnsInterfaceSettingsVersion1 = 1;
constexpr ULONG64 dnsSettingIpv6 = 0x0001;
constexpr ULONG64 dnsSettingNameServer = 0x0002;
using SetInterfaceDnsSettingsFunction = DWORD(WINAPI *)(GUID, const DnsInterfaceSettings *);
using RefreshPolicyExFunction = BOOL(WINAPI *)(BOOL machine, DWORD options);
constexpr DWORD refreshPolicyForce = 1;

// The rule's fields, as the Name Resolution Policy Table reads them.
constexpr DWORD ruleVersion = 1;
constexpr DWORD configGenericServers = 0x8;

std::vector<std::uint8_t> bytesOf(const std::wstring &text, bool multi)
{
    // The terminator is part of the stored data, and a REG_MULTI_SZ needs one more null to end its
    // list: "." becomes three characters, 6 bytes, while an empty REG_SZ still takes 2.
    std::wstring terminated = text + L'\0';
    if (multi)
        terminated += L'\0';
    const auto *begin = reinterpret_cast<const std::uint8_t *>(terminated.data());
    return {begin, begin + terminated.size() * sizeof(wchar_t)};
}

std::vector<std::uint8_t> bytesOf(DWORD number)
{
    // The number's bytes as they lie in memory, little-endian on Windows: 8 becomes 08 00 00 00.
    const auto *begin = reinterpret_cast<const std::uint8_t *>(&number);
    return {begin, begin + sizeof(number)};
}

// Keeps the servers of one family in their given order, with the separator only between entries;
// empty when the family has none, which callers use to skip it.
std::wstring listOf(const std::vector<IpAddress> &servers, bool v6, const wchar_t *separator)
{
    std::wstring list;
    for (const IpAddress &server : servers)
        if (server.v6 == v6)
            list += (list.empty() ? L"" : separator) + server.text();
    return list;
}

std::wstring braced(const GUID &guid)
{
    // The braced form takes 38 characters and a null, so 40 are enough.
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

template<typename Function>
Function systemFunction(const wchar_t *library, const char *name)
{
    // Searches the system folder alone. The module stays loaded because callers keep the returned
    // pointer in a static.
    const HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module ? reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(module, name))) : nullptr;
}

} // namespace

std::vector<RegistryValue> nameRuleValues(const std::vector<IpAddress> &servers)
{
    std::wstring all = listOf(servers, false, L";");
    const std::wstring v6 = listOf(servers, true, L";");
    // The rule has one list for both families, IPv4 first: servers a and b with an IPv6 server c
    // give "a;b;c". The separator is left out when either side is empty.
    all += (all.empty() || v6.empty() ? L"" : L";") + v6;
    return {{L"Name", REG_MULTI_SZ, bytesOf(L".", true)},
            {L"GenericDNSServers", REG_SZ, bytesOf(all, false)},
            {L"ConfigOptions", REG_DWORD, bytesOf(configGenericServers)},
            {L"IPSECCARestriction", REG_SZ, bytesOf(L"", false)},
            {L"Version", REG_DWORD, bytesOf(ruleVersion)}};
}

// These paths must stay the same as those built in addNameRule and writeInterfaceNameServers, so a
// change to one needs the other.
std::vector<RegistryPlace> TunnelDns::placesOf(const GUID &tunnelInterface, const DnsSettingsKeys &keys)
{
    return {{keys.root, keys.rules + L"\\" + ruleName},
            {keys.root, keys.interfacesV4 + L"\\" + braced(tunnelInterface)},
            {keys.root, keys.interfacesV6 + L"\\" + braced(tunnelInterface)}};
}

std::string TunnelDns::pointInterfaceAt(const GUID &tunnelInterface, const std::vector<IpAddress> &servers)
{
    static const auto setInterfaceDnsSettings = systemFunction<SetInterfaceDnsSettingsFunction>(L"iphlpapi.dll", "SetInterfaceDnsSettings");
    if (!setInterfaceDnsSettings)
        return writeInterfaceNameServers(tunnelInterface, servers);
    for (const bool v6 : {false, true}) {
        std::wstring list = listOf(servers, v6, L",");
        // A family without servers is skipped, so its present setting is left alone.
        if (list.empty())
            continue;
        DnsInterfaceSettings settings{};
        settings.Version = dnsInterfaceSettingsVersion1;
        // Flags names the fields that Windows shall apply; the others stay zero and are ignored.
        // IPv4 gives 2, IPv6 gives 2 | 1 = 3.
        settings.Flags = dnsSettingNameServer | (v6 ? dnsSettingIpv6 : 0);
        settings.NameServer = list.data();
        if (const DWORD code = setInterfaceDnsSettings(tunnelInterface, &settings); code != NO_ERROR)
            return "Giving the tunnel adapter its DNS servers failed: " + windowsErrorText(code);
    }
    return {};
}

std::string TunnelDns::writeInterfaceNameServers(const GUID &tunnelInterface, const std::vector<IpAddress> &servers)
{
    for (const bool v6 : {false, true}) {
        const std::wstring list = listOf(servers, v6, L",");
        const std::wstring key = (v6 ? m_keys.interfacesV6 : m_keys.interfacesV4) + L"\\" + braced(tunnelInterface);
        if (list.empty())
            continue;
        // Both calls run, key before value, before the loop looks at their results; the first
        // error is the one returned.
        for (const std::string &error : {m_registry.createKey(m_keys.root, key), m_registry.setValue(m_keys.root, key, L"NameServer", REG_SZ, bytesOf(list, false))})
            if (!error.empty())
                return error;
    }
    return {};
}

std::string TunnelDns::addNameRule(const std::vector<IpAddress> &servers)
{
    // The key name is fixed, so adding again overwrites the same rule instead of making a second
    // one.
    const std::wstring key = m_keys.rules + L"\\" + ruleName;
    if (std::string error = m_registry.createKey(m_keys.root, key); !error.empty())
        return error;
    for (const RegistryValue &value : nameRuleValues(servers))
        if (std::string error = m_registry.setValue(m_keys.root, key, value.name, value.type, value.data); !error.empty())
            return error;
    return rereadNameRules();
}

std::string TunnelDns::rereadNameRules() const
{
    static const auto refreshPolicy = systemFunction<RefreshPolicyExFunction>(L"userenv.dll", "RefreshPolicyEx");
    // The first argument chooses machine or user policy, to match the root that the rule was
    // written under. A missing function gets its own error code, since the lookup ran only once
    // and the last error may by now belong to another call.
    if (!refreshPolicy || !refreshPolicy(m_keys.root == RegistryRoot::LocalMachine, refreshPolicyForce))
        return "Windows was not told to read the name rules again: " + windowsErrorText(refreshPolicy ? GetLastError() : ERROR_PROC_NOT_FOUND);
    return {};
}
