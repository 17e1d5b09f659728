#pragma once

#include "SystemProxyBackend.h"

/**
 * @brief The GSettings schema "org.gnome.system.proxy" and its "http", "https" and "socks"
 * children, read by GNOME and the desktops built on its settings, and by browsers there.
 *
 * Keys are "schema:key"; values are GVariant text. The GIO headers stay in the source file:
 * they do not mix with Qt's keywords.
 */
class GnomeProxyBackend : public SystemProxyBackend
{
public:
    /** Whether the schema is installed; without it GSettings would abort the process. */
    static bool isAvailable();

    std::string name() const override { return "gnome"; }
    ProxyValues proxyValues(LocalProxyPorts ports) const override;
    std::optional<ProxyValues> read(const std::vector<std::string> &keys, std::string &error) override;
    std::string write(const ProxyValues &values) override;

protected:
    std::string checkValue(const std::string &key, const std::string &value) const override;
};
