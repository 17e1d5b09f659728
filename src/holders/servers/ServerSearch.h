#pragma once

#include "api/Address.h"

#include <QLocale>
#include <QString>

/**
 * @brief What the user typed to find a server, and which servers it finds: those whose name,
 * country code, or country name (in the user's language or in English) holds the text, letter
 * case and accents aside ("sao" finds "São Paulo"). An empty text finds every server.
 */
class ServerSearch
{
public:
    ServerSearch() = default;
    ServerSearch(const QString &text, const QLocale &language);

    bool isEmpty() const { return m_folded.isEmpty(); }
    bool matches(const Address &server) const;

    /** The form that is compared: compatibility-decomposed, combining marks dropped, case-folded. */
    static QString fold(const QString &text);

private:
    QString m_folded;
    QLocale m_language;
};
