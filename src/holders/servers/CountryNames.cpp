#include "CountryNames.h"

#ifdef Q_OS_WIN
#include "windows/IcuCountryNames.h"
#else
#include <unicode/uloc.h>
#endif

#include <iterator>

namespace {

/** ICU's name of a locale id's region in the language of `displayLocale`; empty when it has none. */
QString displayCountry(const QByteArray &region, const QByteArray &displayLocale)
{
#ifdef Q_OS_WIN
    return QString::fromStdU16String(icucountry::displayCountry(region.constData(), displayLocale.constData()));
#else
    UChar name[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_getDisplayCountry(region.constData(), displayLocale.constData(), name,
                                                  int32_t(std::size(name)), &status);
    if (U_FAILURE(status) || length <= 0)
        return {};
    return QString(reinterpret_cast<const QChar *>(name), length);
#endif
}

} // namespace

QString countryName(const QString &countryCode, const QLocale &language)
{
    // ICU names the region of a locale id: "_DE" is a locale with only a region.
    const QString name = displayCountry("_" + countryCode.toUpper().toLatin1(), language.name().toLatin1());
    return name.isEmpty() ? countryCode : name;
}
