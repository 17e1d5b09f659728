#pragma once

#include <gio/gio.h>

#include <string>

namespace netd {

/**
 * netd's own connection to the system bus (DBUS_SYSTEM_BUS_ADDRESS where set), made when first
 * needed and made again after the bus went away, so a restarted dbus-daemon does not end netd.
 */
class SystemBus
{
public:
    SystemBus() = default;
    SystemBus(const SystemBus &) = delete;
    SystemBus &operator=(const SystemBus &) = delete;
    ~SystemBus();

    /** The connection, or null with `error` saying why the bus cannot be reached. */
    GDBusConnection *connection(std::string &error);
    /** Whether some process owns `name` on the bus. */
    bool hasOwner(const char *name);

private:
    GDBusConnection *m_connection = nullptr;
};

/** A D-Bus error as one line of text. */
std::string messageOf(GError *error);

} // namespace netd
