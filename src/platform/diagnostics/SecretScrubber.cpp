/*
 * Replaces known secrets, then secret-looking shapes, with markers. `add` keeps `m_secrets` sorted
 * by falling length and free of duplicates; `scrub` relies on that order and only reads the list.
 * Values must be added before the texts that hold them are scrubbed.
 */
#include "SecretScrubber.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {

// Tells random-looking runs from ordinary ones: a long lower-case path fits the base64 alphabet
// too, but has no capitals and stays readable.
bool mixesDigitsAndCases(QStringView run)
{
    const auto has = [run](auto test) { return std::any_of(run.begin(), run.end(), test); };
    return has([](QChar c) { return c.isDigit(); }) && has([](QChar c) { return c.isUpper(); })
        && has([](QChar c) { return c.isLower(); });
}

} // namespace

void SecretScrubber::add(const QString &secret, const QString &marker)
{
    if (secret.size() < minSecretLength)
        return;
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    for (const QString &form : {secret, encoded}) {
        const auto known = std::find_if(m_secrets.begin(), m_secrets.end(),
                                        [&form](const Secret &s) { return s.value.compare(form, Qt::CaseInsensitive) == 0; });
        if (known != m_secrets.end())
            continue;
        // Inserts before the first shorter entry: with lengths 12, 8 and 6, a new 8 lands between
        // the 8 and the 6.
        const auto place = std::find_if(m_secrets.begin(), m_secrets.end(),
                                        [&form](const Secret &s) { return s.value.size() < form.size(); });
        m_secrets.insert(place, Secret{form, marker});
    }
}

QString SecretScrubber::scrub(QString text) const
{
    // Letter case is kept by no channel that secrets travel: an address may come back capitalised.
    for (const Secret &secret : m_secrets)
        text.replace(secret.value, secret.marker, Qt::CaseInsensitive);

    static const QRegularExpression email(QStringLiteral(R"([A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,})"));
    text.replace(email, QStringLiteral("[email]"));
    static const QRegularExpression hex(QStringLiteral("[0-9A-Fa-f]{16,}"));
    text.replace(hex, QStringLiteral("[hex]"));

    static const QRegularExpression base64(QStringLiteral("[A-Za-z0-9+/_-]{24,}={0,2}"));
    QString scrubbed;
    qsizetype from = 0;
    // `text` stays unchanged during the loop, so the match offsets remain valid. `from` is the end
    // of the last blanked run; a run that is passed over is copied along with the next piece.
    for (auto runs = base64.globalMatch(text); runs.hasNext();) {
        const auto run = runs.next();
        if (!mixesDigitsAndCases(run.capturedView()))
            continue;
        scrubbed += text.sliced(from, run.capturedStart() - from);
        scrubbed += QStringLiteral("[base64]");
        from = run.capturedEnd();
    }
    return scrubbed + text.sliced(from);
}
