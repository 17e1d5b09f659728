#pragma once

// Country names from the ICU that Windows carries (icu.dll, Windows 10 1903 and later), loaded
// when first asked: older Windows and Wine have none. Plain Win32, no Qt.

#include <string>

namespace icucountry {

/**
 * ICU's name of the region of the locale id `region` ("_DE") in the language `displayLocale`
 * ("fr_FR"); empty when this Windows has no ICU or ICU has no name for it.
 */
std::u16string displayCountry(const char *region, const char *displayLocale);

} // namespace icucountry
