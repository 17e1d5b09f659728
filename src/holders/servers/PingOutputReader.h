#pragma once

#include "PingEvent.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>

/** @brief Which ping tool's output a run produces. */
enum class PingOutputStyle {
    windows, ///< Windows ping.exe, code page 437
    iputils, ///< Linux iputils ping with -n -O, C locale
};

/**
 * @brief Turns one ping run's output, as it arrives in chunks, into events.
 *
 * The output is bounded: a line longer than `maxLineLength` is dropped whole, and after
 * `maxOutput` bytes the rest of the run's output is ignored. A late echo for a request that the
 * tool already reported as unanswered is dropped too, so that one request counts once, as a
 * time-out, the way the Windows tool reports it.
 */
class PingOutputReader
{
public:
    static constexpr qsizetype maxLineLength = 512;
    static constexpr qsizetype maxOutput = 64 * 1024;

    explicit PingOutputReader(PingOutputStyle style) : m_style(style) {}

    /** The events of the complete lines that this chunk ends. */
    QList<PingEvent> read(QByteArrayView chunk);
    /** The event of a last line that the run left without a line end. */
    QList<PingEvent> finish();

private:
    void takeLine(QByteArrayView line, QList<PingEvent> &events);

    PingOutputStyle m_style;
    QByteArray m_partial;
    bool m_skippingLongLine = false;
    qsizetype m_total = 0;
    QSet<int> m_unanswered;
};
