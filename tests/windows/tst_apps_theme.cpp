// The apps' light or dark choice, against Wine's registry: written with the registry API, read
// back, and a change signalled to an armed watch.
#include "common/windows/AppsTheme.h"
#include "tests/windows/Check.h"

#include <windows.h>

namespace {

const wchar_t *const personalizeKeyPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

bool writeAppsUseLightTheme(DWORD value)
{
    return RegSetKeyValueW(HKEY_CURRENT_USER, personalizeKeyPath, L"AppsUseLightTheme", REG_DWORD, &value, sizeof(value)) == ERROR_SUCCESS;
}

bool signalled(const PersonalizeKeyWatch &watch)
{
    return WaitForSingleObject(static_cast<HANDLE>(watch.event()), 10000) == WAIT_OBJECT_0;
}

} // namespace

int main()
{
    RegDeleteKeyValueW(HKEY_CURRENT_USER, personalizeKeyPath, L"AppsUseLightTheme");
    CHECK(!appsUseDarkTheme()); // no value: light

    CHECK(writeAppsUseLightTheme(0));
    CHECK(appsUseDarkTheme());
    CHECK(writeAppsUseLightTheme(1));
    CHECK(!appsUseDarkTheme());
    const wchar_t text[] = L"0"; // a value of another type is no choice
    CHECK(RegSetKeyValueW(HKEY_CURRENT_USER, personalizeKeyPath, L"AppsUseLightTheme", REG_SZ, text, sizeof(text)) == ERROR_SUCCESS);
    CHECK(!appsUseDarkTheme());

    PersonalizeKeyWatch watch;
    CHECK(watch.arm().empty());
    CHECK(writeAppsUseLightTheme(0));
    CHECK(signalled(watch));
    CHECK(appsUseDarkTheme());
    CHECK(watch.arm().empty()); // armed again, it hears the next change too
    CHECK(writeAppsUseLightTheme(1));
    CHECK(signalled(watch));
    CHECK(!appsUseDarkTheme());
    return CHECK_DONE();
}
