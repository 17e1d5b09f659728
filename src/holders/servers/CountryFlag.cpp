/*
 * Turns a country code into a flag emoji by shifting its first two letters into Unicode's regional
 * indicator symbols.
 */
#include "CountryFlag.h"

QString countryFlag(const QString &countryCode)
{
    if (countryCode.size() < 2)
        return {};
    constexpr char32_t regionalIndicatorA = 0x1F1E6;
    const QString letters = countryCode.left(2).toLower();
    char32_t symbols[2];
    for (int i = 0; i < 2; ++i) {
        const QChar letter = letters.at(i);
        if (letter < u'a' || letter > u'z')
            return {};
        // For "gb" the offsets are 6 and 1, giving U+1F1EC and U+1F1E7.
        symbols[i] = regionalIndicatorA + char32_t(letter.unicode() - u'a');
    }
    return QString::fromUcs4(symbols, 2);
}
