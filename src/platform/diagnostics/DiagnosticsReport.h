#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class SecretScrubber;

/**
 * @brief The short plain-text report that support asks for: named facts (versions, system,
 * tunnel, proxy) and the newest lines of the log. Written in English, for support to read.
 */
struct DiagnosticsReport
{
    struct Fact
    {
        QString name;
        QString value;
    };

    QList<Fact> facts;
    QStringList logLines; ///< oldest first
    /** Oldest lines left out to fit a mail; the text says so. */
    qsizetype logLinesLeftOut = 0;

    QString toText() const;
    /** Every fact and line passed through the scrubber. */
    DiagnosticsReport scrubbed(const SecretScrubber &scrubber) const;
    /**
     * The report without as few of its oldest log lines as it takes for `fits` to accept its
     * text; with no log line at all when even that does not fit.
     */
    DiagnosticsReport fittedTo(const std::function<bool(const QString &)> &fits) const;
};
