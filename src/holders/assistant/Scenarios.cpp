/*
 * Fills in one Scenario per purpose; where the user's own country has to be avoided, it is read
 * from the language tag and left out when the tag names none.
 */
#include "Scenarios.h"

namespace {
QStringList ownCountry(const QString &languageTag)
{
    const std::optional<QString> country = Scenarios::countryOfLanguageTag(languageTag);
    return country ? QStringList{*country} : QStringList();
}
} // namespace

namespace Scenarios {

std::optional<QString> countryOfLanguageTag(const QString &languageTag)
{
    // Section 1 is the text between the first and second underscore, so a bare "en" gives an empty
    // string and no country.
    const QString country = languageTag.section(u'_', 1, 1);
    if (country.isEmpty() || country == QLatin1String("null"))
        return std::nullopt;
    return country;
}

Scenario privacyProtection(const QString &languageTag)
{
    return Scenario{{}, ownCountry(languageTag), std::nullopt, {}};
}

Scenario ukStreaming(const AssistantServices &services, const QUrl &site)
{
    return Scenario{{QStringLiteral("GB")}, {}, QStringList{QStringLiteral("netflix")},
                    AssistantFlows::openStreamingSite(services, site)};
}

Scenario withoutIdLeak(const QString &languageTag)
{
    const QStringList checkingCountries{QStringLiteral("FR"), QStringLiteral("GB"), QStringLiteral("US"), QStringLiteral("KR"),
                                        QStringLiteral("DE")};
    // A user from one of the five is simply listed twice: "en_US" adds a second "US".
    return Scenario{{}, checkingCountries + ownCountry(languageTag), std::nullopt, {}};
}

Scenario fastest()
{
    return Scenario{};
}

} // namespace Scenarios
