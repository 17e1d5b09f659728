/*
 * Reads the user's light or dark choice for apps, and lets a caller wait for it to change. The
 * watch opens its key in the first `arm` that succeeds in doing so and keeps it, so later calls
 * only place a new request on the same key and event.
 */
#include "AppsTheme.h"

#include <windows.h>

namespace {

const wchar_t *const personalizeKeyPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

} // namespace

bool appsUseDarkTheme()
{
    DWORD light = 1;
    DWORD bytes = sizeof(light);
    const LONG status = RegGetValueW(HKEY_CURRENT_USER, personalizeKeyPath, L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr,
                                     &light, &bytes);
    return status == ERROR_SUCCESS && light == 0;
}

PersonalizeKeyWatch::PersonalizeKeyWatch() : m_event(CreateEventW(nullptr, FALSE, FALSE, nullptr))
{
}

PersonalizeKeyWatch::~PersonalizeKeyWatch()
{
    // The key goes first: closing it signals the event if a request is still pending, so the event
    // must still exist.
    if (m_key)
        RegCloseKey(static_cast<HKEY>(m_key));
    if (m_event)
        CloseHandle(m_event);
}

std::string PersonalizeKeyWatch::arm()
{
    if (!m_event)
        return "Creating the event for the colour settings failed with Windows error " + std::to_string(GetLastError());
    if (!m_key) {
        HKEY key = nullptr;
        const LONG status = RegOpenKeyExW(HKEY_CURRENT_USER, personalizeKeyPath, 0, KEY_NOTIFY, &key);
        if (status != ERROR_SUCCESS)
            return "Opening the colour settings' key failed with Windows error " + std::to_string(status);
        m_key = key;
    }
    // The last argument makes the call return at once and leave the waiting to the event; the
    // first FALSE leaves subkeys out.
    const LONG status = RegNotifyChangeKeyValue(static_cast<HKEY>(m_key), FALSE, REG_NOTIFY_CHANGE_LAST_SET, m_event, TRUE);
    return status == ERROR_SUCCESS ? std::string() : "Watching the colour settings failed with Windows error " + std::to_string(status);
}
