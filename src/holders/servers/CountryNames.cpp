#include "CountryNames.h"

#include <unicode/uloc.h>

#include <iterator>

QString countryName(const QString &countryCode, const QLocale &language)
{
    // ICU names the region of a locale id: "_DE" is a locale with only a region.
    const QByteArray region = "_" + countryCode.toUpper().toLatin1();
    const QByteArray displayLocale = language.name().toLatin1();
    UChar name[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_getDisplayCountry(region.constData(), displayLocale.constData(), name,
                                                  int32_t(std::size(name)), &status);
    if (U_FAILURE(status) || length <= 0)
        return countryCode;
    return QString(reinterpret_cast<const QChar *>(name), length);
}
