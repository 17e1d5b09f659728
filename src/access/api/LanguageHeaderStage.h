#pragma once

#include <QString>

class HeaderList;

/** @brief Second stage of the pipeline: tells the service the user's language. */
class LanguageHeaderStage
{
public:
    /** The outbound step: sets "Accept-Language" to `languageTag`. */
    void onRequest(HeaderList &headers) const;

    /** The system's preferred locale of the moment as language "_" country, e.g. "fr_FR". */
    static QString languageTag();
    /**
     * The tag for one locale name ("fr-FR", "zh-Hant-TW", "en"): the language in lower case,
     * "_", the country in upper case, or "null" when the name has no country ("en_null").
     */
    static QString languageTagOf(const QString &localeName);
};
