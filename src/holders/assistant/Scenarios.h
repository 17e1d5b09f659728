#pragma once

#include "AssistantFlows.h"

#include <QString>
#include <QUrl>

/** @brief The purposes the assistant screen offers, as scenarios for `AssistantFlows::runScenario`. */
namespace Scenarios {

/**
 * The country part of a language tag of the service's form ("en_US" gives "US"); none when the
 * tag names no country ("en_null").
 */
std::optional<QString> countryOfLanguageTag(const QString &languageTag);

/** Any server away from the user's own country. */
Scenario privacyProtection(const QString &languageTag);
/** A British server made for the streaming service, then its UK site in the browser. */
Scenario ukStreaming(const AssistantServices &services, const QUrl &site);
/** Any server outside the countries that ask for identity checks and outside the user's own. */
Scenario withoutIdLeak(const QString &languageTag);
/** The best server, wherever it is. */
Scenario fastest();

} // namespace Scenarios
