#include "IcuCountryNames.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

namespace {

// uloc_getDisplayCountry of ICU's C interface; its error code is an int, failures above zero.
using DisplayCountry = int32_t (*)(const char *, const char *, char16_t *, int32_t, int *);

DisplayCountry loadDisplayCountry()
{
    // From System32 only: a DLL of that name beside the program or on the PATH is not Windows' ICU.
    HMODULE icu = LoadLibraryExW(L"icu.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!icu)
        return nullptr;
    // Through void (*)(), which converts to any function pointer type without a warning.
    return reinterpret_cast<DisplayCountry>(reinterpret_cast<void (*)()>(GetProcAddress(icu, "uloc_getDisplayCountry")));
}

} // namespace

namespace icucountry {

std::u16string displayCountry(const char *region, const char *displayLocale)
{
    static const DisplayCountry function = loadDisplayCountry();
    if (!function)
        return {};
    char16_t name[128];
    int status = 0;
    const int32_t length = function(region, displayLocale, name, int32_t(std::size(name)), &status);
    if (status > 0 || length <= 0)
        return {};
    return std::u16string(name, std::min<size_t>(size_t(length), std::size(name)));
}

} // namespace icucountry
