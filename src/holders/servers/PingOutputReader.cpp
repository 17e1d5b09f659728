/*
 * Cuts a run's byte stream into lines, wherever the chunks happen to split them, and has
 * PingOutput parse each one. read keeps an unfinished line in m_partial for the next call; finish
 * belongs after the last chunk, to deliver a line without a line end. One reader serves one run,
 * because the byte total and the unanswered requests are not reset.
 */
#include "PingOutputReader.h"

#include "PingOutput.h"

QList<PingEvent> PingOutputReader::read(QByteArrayView chunk)
{
    QList<PingEvent> events;
    // m_total cannot pass maxOutput, so the remaining length is never negative; once it is 0 the
    // chunk becomes empty and the loop is skipped.
    chunk = chunk.first(std::min(chunk.size(), maxOutput - m_total));
    m_total += chunk.size();
    while (!chunk.isEmpty()) {
        const qsizetype end = chunk.indexOf('\n');
        const QByteArrayView piece = end < 0 ? chunk : chunk.first(end);
        if (!m_skippingLongLine) {
            if (m_partial.size() + piece.size() > maxLineLength) {
                // The flag stays set until the next line feed, even across chunks, so the tail of
                // a long line is not parsed as a line of its own.
                m_partial.clear();
                m_skippingLongLine = true;
            } else {
                m_partial.append(piece);
            }
        }
        if (end < 0)
            break;
        if (!m_skippingLongLine)
            takeLine(m_partial, events);
        m_partial.clear();
        m_skippingLongLine = false;
        chunk = chunk.sliced(end + 1);
    }
    return events;
}

QList<PingEvent> PingOutputReader::finish()
{
    QList<PingEvent> events;
    if (!m_skippingLongLine && !m_partial.isEmpty())
        takeLine(m_partial, events);
    m_partial.clear();
    return events;
}

void PingOutputReader::takeLine(QByteArrayView line, QList<PingEvent> &events)
{
    // Both tools write ASCII in the forced locale; Latin-1 maps any stray byte to one character.
    const QString text = QString::fromLatin1(line);
    auto event = m_style == PingOutputStyle::windows ? PingOutput::parseWindowsLine(text) : PingOutput::parseLinuxLine(text);
    if (!event)
        return;
    if (event->sequence) {
        // If request 3 was reported as unanswered and its echo then arrives, passing on both would
        // make PingInfo count two requests.
        const bool lateEcho = event->reply && event->reply->rttMs && m_unanswered.contains(*event->sequence);
        if (lateEcho)
            return;
        if (event->error && !event->reply)
            m_unanswered.insert(*event->sequence);
    }
    events.append(std::move(*event));
}
