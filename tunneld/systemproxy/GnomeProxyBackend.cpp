/*
 * Reads and writes the desktop's proxy settings through GSettings, with each setting addressed as
 * "schema:key" and its value kept as printed GVariant text. A key is split and looked up in the
 * installed schemas before a settings object is made for it, because GSettings ends the process on
 * an unknown one. Values to be stored are parsed against the key's own type and choices first. A
 * key that the user never set travels as no value: read produces it, and write turns it into a
 * reset.
 */
#include "GnomeProxyBackend.h"

#include <gio/gio.h>

namespace {

constexpr const char *proxySchema = "org.gnome.system.proxy";

/** A GLib object released when it goes out of scope. */
template<typename T, void (*release)(T *)>
struct Owned
{
    T *pointer;
    explicit Owned(T *p) : pointer(p) {}
    // Null is allowed, so the result of a failed lookup can be wrapped first and tested
    // afterwards.
    ~Owned() { if (pointer) release(pointer); }
    // A copy would release the same reference twice.
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
};

// g_object_unref takes an untyped pointer, which does not fit the template's release parameter;
// this gives it the right signature.
void releaseObject(GSettings *settings) { g_object_unref(settings); }
using OwnedSettings = Owned<GSettings, releaseObject>;
using OwnedVariant = Owned<GVariant, g_variant_unref>;
using OwnedSchema = Owned<GSettingsSchema, g_settings_schema_unref>;
using OwnedSchemaKey = Owned<GSettingsSchemaKey, g_settings_schema_key_unref>;

struct Key
{
    std::string schema;
    std::string name;
};

// Splits at the first colon: "org.gnome.system.proxy.http:port" becomes the schema
// "org.gnome.system.proxy.http" and the name "port". Keys can come from a journal file, so one
// that does not start with the proxy schema's name gives none.
std::optional<Key> splitKey(const std::string &key)
{
    const auto colon = key.find(':');
    if (colon == std::string::npos || key.compare(0, std::char_traits<char>::length(proxySchema), proxySchema) != 0)
        return std::nullopt;
    return Key{key.substr(0, colon), key.substr(colon + 1)};
}

/** The schema, when it is installed and has the key: GSettings aborts on anything else. */
GSettingsSchema *schemaWithKey(const Key &key)
{
    // The default source is null when no schemas are installed.
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    // TRUE searches the parent sources too, so a schema from any of the system's data folders is
    // found.
    GSettingsSchema *schema = source ? g_settings_schema_source_lookup(source, key.schema.c_str(), TRUE) : nullptr;
    if (schema && !g_settings_schema_has_key(schema, key.name.c_str())) {
        g_settings_schema_unref(schema);
        return nullptr;
    }
    // The reference passes to the caller, who must release it.
    return schema;
}

std::string text(GVariant *value)
{
    // FALSE leaves out type annotations. The text can still be read back, because parsedValue
    // supplies the key's type.
    gchar *printed = g_variant_print(value, FALSE);
    std::string result(printed);
    g_free(printed);
    return result;
}

std::string quoted(const std::string &value)
{
    // A new variant has a floating reference; sinking it makes it one that the owner can release.
    OwnedVariant variant(g_variant_ref_sink(g_variant_new_string(value.c_str())));
    return text(variant.pointer);
}

/** The value parsed as the key's type and within its choices; none with `error` set otherwise. */
GVariant *parsedValue(GSettingsSchema *schema, const Key &key, const std::string &value, std::string &error)
{
    OwnedSchemaKey schemaKey(g_settings_schema_get_key(schema, key.name.c_str()));
    GError *parseError = nullptr;
    // With no end pointer given, text left over after the value is an error too, so "8080 x" is
    // refused for a port.
    GVariant *parsed = g_variant_parse(g_settings_schema_key_get_value_type(schemaKey.pointer), value.c_str(), nullptr, nullptr, &parseError);
    if (!parsed) {
        error = "Cannot read the value of " + key.schema + " " + key.name + ": " + parseError->message;
        g_error_free(parseError);
        return nullptr;
    }
    // GSettings complains loudly about a value outside the key's choices: refuse it first.
    if (!g_settings_schema_key_range_check(schemaKey.pointer, parsed)) {
        g_variant_unref(parsed);
        error = "Not a choice of " + key.schema + " " + key.name + ": " + value;
        return nullptr;
    }
    // The caller owns this reference.
    return parsed;
}

// Writes one key and returns an empty string on success. No value means a reset, after which the
// key follows the schema's default again instead of holding a fixed copy of it.
std::string writeOne(const Key &key, const std::optional<std::string> &value)
{
    OwnedSchema schema(schemaWithKey(key));
    if (!schema.pointer)
        return "GSettings has no key " + key.schema + " " + key.name;
    OwnedSettings settings(g_settings_new(key.schema.c_str()));
    if (!value) {
        g_settings_reset(settings.pointer, key.name.c_str());
        return {};
    }
    std::string error;
    OwnedVariant parsed(parsedValue(schema.pointer, key, *value, error));
    if (!parsed.pointer)
        return error;
    // This fails when the key is not writable, for example when an administrator has locked it.
    if (!g_settings_set_value(settings.pointer, key.name.c_str(), parsed.pointer))
        return "GSettings refused " + key.schema + " " + key.name;
    return {};
}

} // namespace

bool GnomeProxyBackend::isAvailable()
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    GSettingsSchema *schema = source ? g_settings_schema_source_lookup(source, proxySchema, TRUE) : nullptr;
    if (schema)
        g_settings_schema_unref(schema);
    return schema != nullptr;
}

// These keys also decide what SystemProxy saves beforehand, so a key added here is saved and
// restored without further changes. Ports stay unquoted because they are numbers in GVariant text,
// and HTTPS shares the HTTP port.
ProxyValues GnomeProxyBackend::proxyValues(LocalProxyPorts ports) const
{
    // Builds the text of a string array. A size above 1 means that an element already follows the
    // bracket, so the destinations a and b give ['a', 'b'].
    std::string ignored = "[";
    for (const std::string &destination : localDestinations())
        ignored += (ignored.size() > 1 ? ", " : "") + quoted(destination);
    ignored += "]";
    const std::string host = quoted("127.0.0.1");
    const std::string http = std::to_string(ports.http);
    return {
        {"org.gnome.system.proxy:mode", quoted("manual")},
        {"org.gnome.system.proxy:ignore-hosts", ignored},
        {"org.gnome.system.proxy:use-same-proxy", "false"},
        {"org.gnome.system.proxy.http:host", host},
        {"org.gnome.system.proxy.http:port", http},
        {"org.gnome.system.proxy.https:host", host},
        {"org.gnome.system.proxy.https:port", http},
        {"org.gnome.system.proxy.socks:host", host},
        {"org.gnome.system.proxy.socks:port", std::to_string(ports.socks)},
    };
}

// Parses the value only for its error and drops the result; an empty string means that the value
// fits.
std::string GnomeProxyBackend::checkValue(const std::string &fullKey, const std::string &value) const
{
    const auto key = splitKey(fullKey);
    OwnedSchema schema(key ? schemaWithKey(*key) : nullptr);
    if (!schema.pointer)
        return "GSettings has no key " + fullKey;
    std::string error;
    OwnedVariant parsed(parsedValue(schema.pointer, *key, value, error));
    return error;
}

// One unknown key fails the whole read, so the caller never works with a partial set of saved
// values.
std::optional<ProxyValues> GnomeProxyBackend::read(const std::vector<std::string> &keys, std::string &error)
{
    ProxyValues values;
    for (const std::string &fullKey : keys) {
        const auto key = splitKey(fullKey);
        OwnedSchema schema(key ? schemaWithKey(*key) : nullptr);
        if (!schema.pointer) {
            error = "GSettings has no key " + fullKey;
            return std::nullopt;
        }
        OwnedSettings settings(g_settings_new(key->schema.c_str()));
        // A key the user never set reads as none, so that restoring resets it to the default.
        OwnedVariant value(g_settings_get_user_value(settings.pointer, key->name.c_str()));
        values[fullKey] = value.pointer ? std::optional(text(value.pointer)) : std::nullopt;
    }
    return values;
}

// Stops at the first failure, when earlier keys may already be changed; SystemProxy::apply then
// calls restore to undo them.
std::string GnomeProxyBackend::write(const ProxyValues &values)
{
    for (const auto &[fullKey, value] : values) {
        const auto key = splitKey(fullKey);
        if (!key)
            return "Not a proxy key: " + fullKey;
        if (std::string error = writeOne(*key, value); !error.empty())
            return error;
    }
    // Writes are asynchronous in GSettings; the values must be stored before anybody relies on them.
    g_settings_sync();
    return {};
}
