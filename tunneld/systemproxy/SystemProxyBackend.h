#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/**
 * @brief The values of a desktop's proxy settings that connecting changes, by key. A value is the
 * setting's text form in its store; none means the user never set it (the store's default applies).
 */
using ProxyValues = std::map<std::string, std::optional<std::string>>;

/** @brief The local proxies that the desktop's applications are pointed at. */
struct LocalProxyPorts
{
    std::uint16_t socks = 0;
    std::uint16_t http = 0;
};

/** @brief Destinations that never go through the tunnel: this machine and private networks. */
inline const std::vector<std::string> &localDestinations()
{
    static const std::vector<std::string> destinations{"localhost",      "127.0.0.0/8",    "::1",           "10.0.0.0/8",
                                                       "172.16.0.0/12",  "192.168.0.0/16", "169.254.0.0/16", "*.local"};
    return destinations;
}

/**
 * @brief One desktop's store of system proxy settings (GSettings, KDE's kioslaverc, WinINet).
 *
 * It knows which keys point the desktop's applications at the local proxies and how to read and
 * write them; what to save and when to write back is decided above it. No Qt here: the Windows
 * store is built without it.
 */
class SystemProxyBackend
{
public:
    virtual ~SystemProxyBackend() = default;

    /** The name a journal records, so that the same store restores it: "gnome", "kde", "windows". */
    virtual std::string name() const = 0;
    /** The values that point the desktop at the local proxies. */
    virtual ProxyValues proxyValues(LocalProxyPorts ports) const = 0;
    /** The current values of `keys`; an error text in `error` and none when they cannot be read. */
    virtual std::optional<ProxyValues> read(const std::vector<std::string> &keys, std::string &error) = 0;
    /** Writes every value (none resets the key) and tells running applications; an error text or empty. */
    virtual std::string write(const ProxyValues &values) = 0;

    /**
     * Why `values` may not be written back: a key this store never writes, or a value not of its
     * key's type; empty when every one fits. A journal on disk is trusted no further than this.
     */
    std::string check(const ProxyValues &values) const
    {
        const ProxyValues written = proxyValues({});
        for (const auto &[key, value] : values) {
            if (!written.contains(key))
                return "Not a key that connecting changes: " + key;
            if (std::string error = value ? checkValue(key, *value) : std::string(); !error.empty())
                return error;
        }
        return {};
    }

protected:
    /** Why `value` is not of the type of `key`, a key that connecting changes; empty when it is. */
    virtual std::string checkValue(const std::string &key, const std::string &value) const = 0;
};

/** @brief Whether a text has no control characters, as a proxy address or host list has none. */
inline bool isPlainText(const std::string &text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    return true;
}

/** @brief The keys of a set of values, in order. */
inline std::vector<std::string> keysOf(const ProxyValues &values)
{
    std::vector<std::string> keys;
    keys.reserve(values.size());
    for (const auto &[key, value] : values)
        keys.push_back(key);
    return keys;
}
