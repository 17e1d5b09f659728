#pragma once

#include <QLocale>
#include <QString>

/**
 * @brief The name of a country, by its two-letter code in any letter case, as `language` writes
 * it ("DE" is "Allemagne" in French, "ألمانيا" in Arabic), from ICU's locale data. The code
 * itself when ICU has no name for it.
 */
QString countryName(const QString &countryCode, const QLocale &language);
