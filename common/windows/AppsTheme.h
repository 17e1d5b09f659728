#pragma once

#include <string>

// The light or dark choice for apps in Windows' colour settings: the value AppsUseLightTheme
// (a DWORD, 0 for dark) under HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize.
// No Qt here.

/** True when the user chose dark for apps; false for light, and when the value is absent or odd. */
bool appsUseDarkTheme();

/**
 * @brief Watches the Personalize key: after `arm()`, `event()` is signalled at the key's next
 * change. Windows signals once per arming, so arm again after each signal.
 */
class PersonalizeKeyWatch
{
public:
    PersonalizeKeyWatch();
    ~PersonalizeKeyWatch();
    PersonalizeKeyWatch(const PersonalizeKeyWatch &) = delete;
    PersonalizeKeyWatch &operator=(const PersonalizeKeyWatch &) = delete;

    /** Asks for the next change; an error text (no such key, for one), or empty. */
    std::string arm();
    /** The auto-reset event handle (a HANDLE) that a change signals. */
    void *event() const { return m_event; }

private:
    void *m_key = nullptr;
    void *m_event = nullptr;
};
