#pragma once

#include "SystemProxyBackend.h"

/**
 * @brief Windows' per-user proxy settings of the LAN connection, through WinINet's
 * per-connection options, which Edge, Chrome and most other applications follow.
 *
 * Keys: "flags" (the PROXY_TYPE_* bits as a number), "server", "bypass" and "autoconfig_url".
 */
class WinInetProxyBackend : public SystemProxyBackend
{
public:
    std::string name() const override { return "windows"; }
    ProxyValues proxyValues(LocalProxyPorts ports) const override;
    std::optional<ProxyValues> read(const std::vector<std::string> &keys, std::string &error) override;
    std::string write(const ProxyValues &values) override;

protected:
    std::string checkValue(const std::string &key, const std::string &value) const override;
};
