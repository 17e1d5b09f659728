#pragma once

// DNS in full-device mode on Windows: the tunnel adapter's own DNS servers, and a rule of the
// Name Resolution Policy Table for the namespace "." that sends every name to the tunnel's
// resolver, whichever interface Windows would otherwise ask. Registry writes go through the
// journal, so that a crash cannot leave the computer asking a resolver that is gone. No Qt here.

#include "IpAddress.h"
#include "JournaledRegistry.h"

#include <guiddef.h>

#include <cstdint>
#include <string>
#include <vector>

/** @brief A registry value: its name, REG_* type and raw bytes. */
struct RegistryValue
{
    std::wstring name;
    std::uint32_t type;
    std::vector<std::uint8_t> data;

    bool operator==(const RegistryValue &) const = default;
};

/** @brief Where the DNS settings live; the defaults are Windows' own, tests give another root. */
struct DnsSettingsKeys
{
    RegistryRoot root = RegistryRoot::LocalMachine;
    std::wstring rules = L"SOFTWARE\\Policies\\Microsoft\\Windows NT\\DNSClient\\DnsPolicyConfig";
    std::wstring interfacesV4 = L"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces";
    std::wstring interfacesV6 = L"SYSTEM\\CurrentControlSet\\Services\\Tcpip6\\Parameters\\Interfaces";
};

/** The rule's values: every name ("."), to `servers`. */
std::vector<RegistryValue> nameRuleValues(const std::vector<IpAddress> &servers);

/** @brief Points Windows' DNS at the tunnel's resolver. */
class TunnelDns
{
public:
    /** The keys it writes, for the journal's places: our rule and the tunnel interface's settings. */
    static std::vector<RegistryPlace> placesOf(const GUID &tunnelInterface, const DnsSettingsKeys &keys = {});

    explicit TunnelDns(JournaledRegistry &registry, DnsSettingsKeys keys = {}) : m_registry(registry), m_keys(std::move(keys)) {}

    /**
     * Gives the tunnel's interface `servers` as its DNS servers: through SetInterfaceDnsSettings
     * where Windows has it (10, 2004 and later), else in the interface's registry values.
     */
    std::string pointInterfaceAt(const GUID &tunnelInterface, const std::vector<IpAddress> &servers);
    /** The older way: the interface's NameServer values, through the journal. */
    std::string writeInterfaceNameServers(const GUID &tunnelInterface, const std::vector<IpAddress> &servers);

    /** Adds the rule for "." and has Windows read it; an error text, or empty. */
    std::string addNameRule(const std::vector<IpAddress> &servers);
    /**
     * Has the DNS client read the name rules again, which it does when policies are applied, not
     * when they are written: after `addNameRule`, and after the journal undid the rule.
     */
    std::string rereadNameRules() const;

private:
    JournaledRegistry &m_registry;
    DnsSettingsKeys m_keys;
};
