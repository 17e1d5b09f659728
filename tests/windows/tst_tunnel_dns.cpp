// DNS through the tunnel: the name rule's values, and a run that writes the rule and the tunnel
// interface's name servers through the journal and then crashes: the next start puts every key and
// value back as it was. Against Wine's registry, with the keys under HKCU instead of HKLM; what the
// DNS client makes of the rule only real Windows shows (docs/full-device.md).
#include "capture/CaptureNetwork.h"
#include "common/windows/TunnelDns.h"
#include "tests/windows/Check.h"

namespace {

const std::wstring testRoot = L"Software\\Tarnwick VPN test\\dns";
constexpr GUID tunnelInterface{0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
const std::wstring tunnelKeyName = L"{12345678-9ABC-DEF0-0102-030405060708}";

DnsSettingsKeys testKeys()
{
    // Deep enough that the run creates levels above its own keys, as it may under HKLM.
    return {RegistryRoot::CurrentUser, testRoot + L"\\Policies\\DNSClient\\DnsPolicyConfig", testRoot + L"\\Tcpip\\Interfaces",
            testRoot + L"\\Tcpip6\\Interfaces"};
}

const std::vector<IpAddress> tunnelResolvers{IpAddress::fromV4(capture::network::dns4), IpAddress::fromV6(capture::network::dns6)};

std::vector<std::uint8_t> textBytes(const std::wstring &text)
{
    const auto *begin = reinterpret_cast<const std::uint8_t *>(text.c_str());
    return {begin, begin + (text.size() + 1) * sizeof(wchar_t)};
}

std::vector<std::uint8_t> numberBytes(DWORD number)
{
    const auto *begin = reinterpret_cast<const std::uint8_t *>(&number);
    return {begin, begin + sizeof(number)};
}

void theRuleSendsEveryNameToTheTunnel()
{
    struct Case
    {
        const char *name;
        std::vector<IpAddress> servers;
        std::wstring list;
    } cases[] = {
        {"both families", tunnelResolvers, L"198.18.0.53;fd54:776b:0:0:0:0:0:53"},
        {"IPv4 only", {IpAddress::fromV4(capture::network::dns4)}, L"198.18.0.53"},
        {"IPv6 first, listed after IPv4", {IpAddress::fromV6(capture::network::dns6), IpAddress::fromV4({10, 0, 0, 1})}, L"10.0.0.1;fd54:776b:0:0:0:0:0:53"},
    };
    for (const Case &c : cases) {
        const std::vector<RegistryValue> expected{{L"Name", REG_MULTI_SZ, {'.', 0, 0, 0, 0, 0}},
                                                  {L"GenericDNSServers", REG_SZ, textBytes(c.list)},
                                                  {L"ConfigOptions", REG_DWORD, numberBytes(8)},
                                                  {L"IPSECCARestriction", REG_SZ, {0, 0}},
                                                  {L"Version", REG_DWORD, numberBytes(1)}};
        const bool right = nameRuleValues(c.servers) == expected;
        if (!right)
            std::fprintf(stderr, "case \"%s\": other values\n", c.name);
        CHECK(right);
    }
}

std::wstring journalPath()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"tarnwick-dns-" + std::to_wstring(GetCurrentProcessId()) + L"\\registry-journal.txt";
}

std::wstring readText(const std::wstring &key, const wchar_t *name)
{
    wchar_t buffer[256];
    DWORD bytes = sizeof(buffer);
    return RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &bytes) == ERROR_SUCCESS ? buffer : L"(none)";
}

bool keyExists(const std::wstring &key)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

/** A run of full-device mode that stops without undoing: the object goes, the journal stays. */
void runThatCrashes(const std::wstring &journal)
{
    const DnsSettingsKeys keys = testKeys();
    JournaledRegistry registry{RegistryJournal(journal), TunnelDns::placesOf(tunnelInterface, keys)};
    TunnelDns dns(registry, keys);
    CHECK(dns.writeInterfaceNameServers(tunnelInterface, tunnelResolvers).empty());
    const std::string rule = dns.addNameRule(tunnelResolvers);
    // Wine may not re-read policies; the rule is written all the same.
    CHECK(rule.empty() || rule.rfind("Windows was not told to read the name rules again: ", 0) == 0);
}

void aCrashedRunIsUndoneAtTheNextStart()
{
    const DnsSettingsKeys keys = testKeys();
    const std::wstring v4Key = keys.interfacesV4 + L"\\" + tunnelKeyName;
    const std::wstring v6Key = keys.interfacesV6 + L"\\" + tunnelKeyName;
    const std::wstring ruleKey = keys.rules + L"\\{d9bfd809-e241-4a4a-93da-3f6feed36946}";
    // Before: the interface's IPv4 key has a server of its own and a value we never touch.
    RegDeleteTreeW(HKEY_CURRENT_USER, testRoot.c_str());
    const std::wstring before = L"192.168.1.1";
    CHECK(RegSetKeyValueW(HKEY_CURRENT_USER, v4Key.c_str(), L"NameServer", REG_SZ, before.c_str(), DWORD((before.size() + 1) * 2)) == ERROR_SUCCESS);
    CHECK(RegSetKeyValueW(HKEY_CURRENT_USER, v4Key.c_str(), L"Domain", REG_SZ, L"lan", 8) == ERROR_SUCCESS);

    const std::wstring journal = journalPath();
    runThatCrashes(journal);
    CHECK(readText(v4Key, L"NameServer") == L"198.18.0.53");
    CHECK(readText(v6Key, L"NameServer") == L"fd54:776b:0:0:0:0:0:53");
    CHECK(readText(ruleKey, L"GenericDNSServers") == L"198.18.0.53;fd54:776b:0:0:0:0:0:53");
    CHECK(GetFileAttributesW(journal.c_str()) != INVALID_FILE_ATTRIBUTES);

    // The next start: everything back, the levels the run made gone, and no journal left.
    {
        JournaledRegistry registry{RegistryJournal(journal), TunnelDns::placesOf(tunnelInterface, keys)};
        const std::string error = registry.recover();
        if (!error.empty())
            std::fprintf(stderr, "recover: %s\n", error.c_str());
        CHECK(error.empty());
    }
    CHECK(readText(v4Key, L"NameServer") == before);
    CHECK(readText(v4Key, L"Domain") == L"lan");
    CHECK(!keyExists(ruleKey));
    CHECK(!keyExists(testRoot + L"\\Policies"));
    CHECK(!keyExists(v6Key));
    CHECK(!keyExists(testRoot + L"\\Tcpip6"));
    CHECK(keyExists(v4Key));
    CHECK(GetFileAttributesW(journal.c_str()) == INVALID_FILE_ATTRIBUTES);

    // A start after a clean stop finds no journal and changes nothing.
    {
        JournaledRegistry registry{RegistryJournal(journal), TunnelDns::placesOf(tunnelInterface, keys)};
        CHECK(registry.recover().empty());
    }
    CHECK(readText(v4Key, L"NameServer") == before);

    CHECK(RegDeleteTreeW(HKEY_CURRENT_USER, testRoot.c_str()) == ERROR_SUCCESS);
    RemoveDirectoryW(journal.substr(0, journal.find_last_of(L'\\')).c_str());
}

} // namespace

int main()
{
    theRuleSendsEveryNameToTheTunnel();
    aCrashedRunIsUndoneAtTheNextStart();
    return CHECK_DONE();
}
