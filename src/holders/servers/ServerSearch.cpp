/*
 * Finds servers by substring: the query and the candidate names go through the same folding, so
 * they meet in one comparable form. The query is folded once on construction, the names on each
 * match.
 */
#include "ServerSearch.h"

#include "CountryNames.h"

#include <QStringList>

#include <algorithm>

// Trimming makes a text of blanks only an empty search.
ServerSearch::ServerSearch(const QString &text, const QLocale &language)
    : m_folded(fold(text.trimmed())), m_language(language)
{
}

QString ServerSearch::fold(const QString &text)
{
    // Decomposing splits "ã" into "a" and a combining tilde, which the loop can then drop; a
    // precomposed letter would keep its accent.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar character : decomposed) {
        const QChar::Category category = character.category();
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining
            && category != QChar::Mark_Enclosing)
            folded.append(character);
    }
    return folded.toCaseFolded();
}

bool ServerSearch::matches(const Address &server) const
{
    if (isEmpty())
        return true;
    const QStringList names = {server.displayName(), server.countryCode, countryName(server.countryCode, m_language),
                               countryName(server.countryCode, QLocale(QLocale::English, QLocale::UnitedStates))};
    return std::any_of(names.begin(), names.end(), [this](const QString &name) { return fold(name).contains(m_folded); });
}
