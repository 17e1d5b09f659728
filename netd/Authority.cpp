/*
 * Sends polkit an asynchronous authorization request over the system bus and turns the reply into
 * a refusal text or an empty string. `check` moves the callback to the heap, and `answered` takes
 * it back when the reply, an error or the timeout arrives.
 */
#include "Authority.h"

#include <memory>

namespace netd {

namespace {

constexpr guint32 allowUserInteraction = 1;
// Long enough for a user to type a password into polkit's dialog.
constexpr int answerTimeoutMs = 120000;

void answered(GObject *source, GAsyncResult *result, gpointer data)
{
    // Takes over the object that `check` allocated, so it is freed on both ways out.
    std::unique_ptr<Authority::Answer> answer(static_cast<Authority::Answer *>(data));
    GError *failure = nullptr;
    GVariant *reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &failure);
    if (!reply) {
        (*answer)("cannot ask polkit for permission: " + messageOf(failure));
        g_clear_error(&failure);
        return;
    }
    gboolean authorized = FALSE;
    gboolean challenge = FALSE;
    // The call stated the expected reply type, so this format is sure to fit. The null skips the
    // details dictionary.
    g_variant_get(reply, "((bb@a{ss}))", &authorized, &challenge, nullptr);
    g_variant_unref(reply);
    (*answer)(authorized ? std::string() : std::string("not authorized to turn on full-device mode (polkit refused)"));
}

} // namespace

// With no bus connection the answer comes before this returns; otherwise it comes later from the
// main loop. Callers must cope with both.
void Authority::check(const Peer &peer, Answer answer)
{
    std::string error;
    GDBusConnection *bus = m_bus.connection(error);
    if (!bus) {
        answer("cannot ask polkit for permission: " + error);
        return;
    }
    GVariantBuilder subject;
    g_variant_builder_init(&subject, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&subject, "{sv}", "pid", g_variant_new_uint32(static_cast<guint32>(peer.pid)));
    // Together with the pid this identifies one process, even if the pid is reused later.
    g_variant_builder_add(&subject, "{sv}", "start-time", g_variant_new_uint64(peer.startTime));
    g_variant_builder_add(&subject, "{sv}", "uid", g_variant_new_int32(static_cast<gint32>(peer.uid)));
    GVariantBuilder details;
    g_variant_builder_init(&details, G_VARIANT_TYPE("a{ss}"));
    GVariant *parameters = g_variant_new("((sa{sv})sa{ss}us)", "unix-process", &subject, action, &details, allowUserInteraction, "");
    // Consumes the floating `parameters`, so they need no unref here.
    g_dbus_connection_call(bus, "org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority", "org.freedesktop.PolicyKit1.Authority",
                           "CheckAuthorization", parameters, G_VARIANT_TYPE("((bba{ss}))"), G_DBUS_CALL_FLAGS_NONE, answerTimeoutMs, nullptr, answered,
                           new Answer(std::move(answer)));
}

} // namespace netd
