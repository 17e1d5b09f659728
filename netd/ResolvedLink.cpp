/*
 * Points systemd-resolved at the capture's DNS servers for one link and takes that back on revert.
 * take sets the servers, the routing domain and the default route in turn, then flushes the
 * caches. m_index carries the state between the two: it is set before the first call, so revert
 * also clears a take that stopped halfway, and it stays 0 without resolved, which makes revert do
 * nothing.
 */
#include "ResolvedLink.h"

#include "CaptureNetwork.h"

#include <sys/socket.h>

namespace netd {

namespace {

constexpr const char *resolved = "org.freedesktop.resolve1";
// Calls are synchronous, so the calling thread can wait this long for each one; the four in take
// add up to 20 seconds at worst.
constexpr int callTimeoutMs = 5000;

template<std::size_t N>
GVariant *dnsServer(int family, const std::array<std::uint8_t, N> &address)
{
    return g_variant_new("(i@ay)", family, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, address.data(), N, 1));
}

} // namespace

bool ResolvedLink::take(unsigned linkIndex, std::string &error)
{
    if (!m_bus.hasOwner(resolved))
        return true;
    m_index = linkIndex;
    // The "i" in the format strings reads a signed 32-bit argument, hence the cast.
    const auto index = static_cast<gint32>(linkIndex);
    GVariantBuilder servers;
    g_variant_builder_init(&servers, G_VARIANT_TYPE("a(iay)"));
    g_variant_builder_add_value(&servers, dnsServer(AF_INET, capture::network::dns4));
    g_variant_builder_add_value(&servers, dnsServer(AF_INET6, capture::network::dns6));
    GVariantBuilder domains;
    g_variant_builder_init(&domains, G_VARIANT_TYPE("a(sb)"));
    // The root as a routing-only domain ("~."): every name is asked on this link.
    g_variant_builder_add(&domains, "(sb)", "", TRUE);
    if (!call("SetLinkDNS", g_variant_new("(ia(iay))", index, &servers), error)
        || !call("SetLinkDomains", g_variant_new("(ia(sb))", index, &domains), error))
        return false;
    std::string older; // resolved before version 240 has no SetLinkDefaultRoute; "~." suffices there
    call("SetLinkDefaultRoute", g_variant_new("(ib)", index, TRUE), older);
    // Comes last, so that answers cached from the former servers are dropped once the new ones are
    // in force.
    return call("FlushCaches", nullptr, error);
}

void ResolvedLink::revert()
{
    if (m_index == 0)
        return;
    std::string ignored; // a link that is gone has nothing left to revert
    call("RevertLink", g_variant_new("(i)", static_cast<gint32>(m_index)), ignored);
    m_index = 0;
}

bool ResolvedLink::call(const char *method, GVariant *parameters, std::string &error)
{
    GDBusConnection *bus = m_bus.connection(error);
    if (!bus) {
        // The parameters arrive with a floating reference that the D-Bus call would consume. As
        // that call is not reached here, sinking and dropping the reference frees them.
        if (parameters)
            g_variant_unref(g_variant_ref_sink(parameters));
        return false;
    }
    GError *failure = nullptr;
    GVariant *reply = g_dbus_connection_call_sync(bus, resolved, "/org/freedesktop/resolve1", "org.freedesktop.resolve1.Manager", method, parameters,
                                                  nullptr, G_DBUS_CALL_FLAGS_NONE, callTimeoutMs, nullptr, &failure);
    if (!reply) {
        error = std::string("systemd-resolved refused ") + method + ": " + messageOf(failure);
        g_clear_error(&failure);
        return false;
    }
    g_variant_unref(reply);
    return true;
}

} // namespace netd
