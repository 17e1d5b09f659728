/*
 * Renders a diagnostics report as text and derives reduced copies of it. `scrubbed` and `fittedTo`
 * work on a copy and leave the report they are called on untouched, so they can be chained. Scrub
 * before fitting: markers change the length that `fits` judges.
 */
#include "DiagnosticsReport.h"

#include "SecretScrubber.h"

QString DiagnosticsReport::toText() const
{
    QString text = QStringLiteral("Tarnwick VPN diagnostics\n");
    for (const Fact &fact : facts)
        text += fact.name + QStringLiteral(": ") + fact.value + u'\n';
    const qsizetype kept = logLines.size();
    if (logLinesLeftOut > 0)
        text += QStringLiteral("Log, the last %1 of %2 lines (the older ones left out to fit the mail):\n")
                    .arg(kept)
                    .arg(kept + logLinesLeftOut);
    else
        text += QStringLiteral("Log, the last %1 lines:\n").arg(kept);
    for (const QString &line : logLines)
        text += line + u'\n';
    return text;
}

DiagnosticsReport DiagnosticsReport::scrubbed(const SecretScrubber &scrubber) const
{
    DiagnosticsReport clean = *this;
    for (Fact &fact : clean.facts)
        fact.value = scrubber.scrub(fact.value);
    for (QString &line : clean.logLines)
        line = scrubber.scrub(line);
    return clean;
}

DiagnosticsReport DiagnosticsReport::fittedTo(const std::function<bool(const QString &)> &fits) const
{
    DiagnosticsReport fitted = *this;
    // The whole text is rendered again for each dropped line, because the heading changes too:
    // five lines with two dropped read "the last 3 of 5 lines". Facts are never dropped.
    while (!fitted.logLines.isEmpty() && !fits(fitted.toText())) {
        fitted.logLines.removeFirst();
        ++fitted.logLinesLeftOut;
    }
    return fitted;
}
