/*
 * Opens a private connection to the system bus on demand, asks the bus over it who owns a name,
 * and turns GLib errors into text. hasOwner() goes through connection(), which keeps the object
 * between calls and replaces it once it has closed. Callers borrow the returned pointer and must
 * not unref it.
 */
#include "SystemBus.h"

namespace netd {

SystemBus::~SystemBus()
{
    if (m_connection)
        g_object_unref(m_connection);
}

GDBusConnection *SystemBus::connection(std::string &error)
{
    if (m_connection && g_dbus_connection_is_closed(m_connection)) {
        g_object_unref(m_connection);
        m_connection = nullptr;
    }
    if (m_connection)
        return m_connection;
    GError *failure = nullptr;
    gchar *address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &failure);
    if (address) {
        const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                                             | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
        m_connection = g_dbus_connection_new_for_address_sync(address, flags, nullptr, nullptr, &failure);
        g_free(address);
    }
    if (!m_connection) {
        error = "cannot reach the system bus: " + messageOf(failure);
        g_clear_error(&failure);
        return nullptr;
    }
    g_dbus_connection_set_exit_on_close(m_connection, FALSE);
    return m_connection;
}

// Blocks for up to 5000 ms. Neither an unreachable bus nor a failed call is reported: both read as
// no owner.
bool SystemBus::hasOwner(const char *name)
{
    std::string ignored;
    GDBusConnection *bus = connection(ignored);
    if (!bus)
        return false;
    GVariant *reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (!reply)
        return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

std::string messageOf(GError *error)
{
    if (!error)
        return "unknown error";
    gchar *remote = g_dbus_error_get_remote_error(error);
    std::string text = error->message;
    if (remote) {
        // GLib puts the remote error's name in front of the message; this cuts it from the
        // caller's error in place, so the text is read again.
        g_dbus_error_strip_remote_error(error);
        text = error->message;
        g_free(remote);
    }
    return text;
}

} // namespace netd
