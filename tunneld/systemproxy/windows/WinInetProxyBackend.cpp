/*
 * Reads and writes the LAN connection's proxy settings as text values by key, so that they can be
 * saved before a change and written back later. A fixed table ties each key to its WinINet option,
 * and reading and writing both go through it and fail on a key it lacks. Both build one option
 * list and pass it in a single call; texts are UTF-8 on this side and UTF-16 on Windows' side. The
 * values for the local proxies are built here too, and their keys are the ones the base class
 * accepts when it checks a journal.
 */
#include "WinInetProxyBackend.h"

#include <windows.h>
#include <wininet.h>

#include <array>
#include <charconv>

namespace {

struct Option
{
    const char *key;
    DWORD option;
};

// A key that connecting changes needs an entry here as well as in `proxyValues`; without one,
// `read` and `write` return an error for the whole set.
constexpr std::array<Option, 4> options{{
    {"flags", INTERNET_PER_CONN_FLAGS},
    {"server", INTERNET_PER_CONN_PROXY_SERVER},
    {"bypass", INTERNET_PER_CONN_PROXY_BYPASS},
    {"autoconfig_url", INTERNET_PER_CONN_AUTOCONFIG_URL},
}};

const Option *optionFor(const std::string &key)
{
    for (const Option &option : options)
        if (key == option.key)
            return &option;
    return nullptr;
}

// The first call measures and the second fills. The length is passed explicitly, so no terminator
// is counted; the string supplies its own.
std::wstring wide(const std::string &text)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring result(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), result.data(), length);
    return result;
}

// Passing -1 makes the measured length include the terminator, hence the one less: "abc" measures
// 4 and gives a string of 3. A failed measurement gives an empty string.
std::string narrow(const wchar_t *text)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(std::size_t(length > 0 ? length - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), length, nullptr, nullptr);
    return result;
}

// Call it straight after the failing function, since a later Windows call may replace the thread's
// error code.
std::string lastError(const char *what)
{
    return std::string(what) + " failed with Windows error " + std::to_string(GetLastError());
}

/** Whether connecting changes this bypass entry: every private network and this machine's names. */
std::string bypassList()
{
    // WinINet matches bypass entries by wildcard, not by prefix length.
    std::string list = "localhost;127.*;10.*;192.168.*;169.254.*;*.local;[::1]";
    for (int second = 16; second <= 31; ++second)
        list += ";172." + std::to_string(second) + ".*";
    return list + ";<local>";
}

} // namespace

ProxyValues WinInetProxyBackend::proxyValues(LocalProxyPorts ports) const
{
    const std::string http = "127.0.0.1:" + std::to_string(ports.http);
    return {
        {"flags", std::to_string(PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY)},
        {"server", "http=" + http + ";https=" + http + ";socks=127.0.0.1:" + std::to_string(ports.socks)},
        {"bypass", bypassList()},
        {"autoconfig_url", std::nullopt},
    };
}

std::string WinInetProxyBackend::checkValue(const std::string &key, const std::string &value) const
{
    if (key != "flags")
        return isPlainText(value) ? std::string() : "Not a value of " + key + ": " + value;
    constexpr DWORD knownFlags = PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY | PROXY_TYPE_AUTO_PROXY_URL | PROXY_TYPE_AUTO_DETECT;
    DWORD flags = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), flags);
    // The whole text must be a number made of known bits only: "3" fits, while "3x" stops before
    // its end, "16" has an unknown bit and an empty text has no number.
    const bool fits = error == std::errc() && end == value.data() + value.size() && (flags & ~knownFlags) == 0;
    return fits ? std::string() : "Not a value of flags: " + value;
}

std::optional<ProxyValues> WinInetProxyBackend::read(const std::vector<std::string> &keys, std::string &error)
{
    std::vector<INTERNET_PER_CONN_OPTIONW> entries;
    for (const std::string &key : keys) {
        const Option *option = optionFor(key);
        if (!option) {
            error = "Not a proxy key: " + key;
            return std::nullopt;
        }
        INTERNET_PER_CONN_OPTIONW entry{};
        entry.dwOption = option->option;
        entries.push_back(entry);
    }
    INTERNET_PER_CONN_OPTION_LISTW list{};
    list.dwSize = sizeof(list);
    list.pszConnection = nullptr; // the LAN connection
    list.dwOptionCount = DWORD(entries.size());
    list.pOptions = entries.data();
    DWORD size = sizeof(list);
    if (!InternetQueryOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, &size)) {
        error = lastError("InternetQueryOption");
        return std::nullopt;
    }
    ProxyValues values;
    // The entries were added in the order of `keys`, so entry i answers key i.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        INTERNET_PER_CONN_OPTIONW &entry = entries[i];
        if (entry.dwOption == INTERNET_PER_CONN_FLAGS) {
            values[keys[i]] = std::to_string(entry.Value.dwValue);
        } else {
            // WinINet allocates each returned text and leaves freeing it to the caller, so it is
            // copied first. A null text becomes no value, which `write` turns back into null.
            values[keys[i]] = entry.Value.pszValue ? std::optional(narrow(entry.Value.pszValue)) : std::nullopt;
            if (entry.Value.pszValue)
                GlobalFree(entry.Value.pszValue);
        }
    }
    return values;
}

// All values are converted before the one call that sets them, so an unknown key or an unreadable
// number returns with nothing changed.
std::string WinInetProxyBackend::write(const ProxyValues &values)
{
    std::vector<INTERNET_PER_CONN_OPTIONW> entries;
    std::vector<std::wstring> texts; // kept alive until the call
    // The entries point into these strings, and a short string keeps its characters inside the
    // object. Growing the vector would move them and leave earlier pointers dangling.
    texts.reserve(values.size());
    for (const auto &[key, value] : values) {
        const Option *option = optionFor(key);
        if (!option)
            return "Not a proxy key: " + key;
        // Zeroed, so a text key without a value passes a null pointer, which clears the setting.
        INTERNET_PER_CONN_OPTIONW entry{};
        entry.dwOption = option->option;
        if (option->option == INTERNET_PER_CONN_FLAGS) {
            // Flags without a value fall back to a direct connection.
            entry.Value.dwValue = PROXY_TYPE_DIRECT;
            if (value && std::from_chars(value->data(), value->data() + value->size(), entry.Value.dwValue).ec != std::errc())
                return "Not a proxy type: " + *value;
        } else if (value) {
            texts.push_back(wide(*value));
            entry.Value.pszValue = texts.back().data();
        }
        entries.push_back(entry);
    }
    INTERNET_PER_CONN_OPTION_LISTW list{};
    list.dwSize = sizeof(list);
    list.pszConnection = nullptr;
    list.dwOptionCount = DWORD(entries.size());
    list.pOptions = entries.data();
    if (!InternetSetOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, sizeof(list)))
        return lastError("InternetSetOption");
    // Running applications read the settings again on these two notices.
    InternetSetOptionW(nullptr, INTERNET_OPTION_SETTINGS_CHANGED, nullptr, 0);
    InternetSetOptionW(nullptr, INTERNET_OPTION_REFRESH, nullptr, 0);
    return {};
}
