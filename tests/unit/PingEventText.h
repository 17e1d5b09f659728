#pragma once

#include "servers/PingEvent.h"

#include <QStringList>

/** An event as one comparable line: "reply 12", "error <text>", "failed reply <text>", "summary". */
inline QString describe(const PingEvent &event)
{
    if (event.isSummary())
        return QStringLiteral("summary");
    if (event.error)
        return (event.reply ? QStringLiteral("failed reply ") : QStringLiteral("error ")) + *event.error;
    return event.reply->rttMs ? QStringLiteral("reply %1").arg(*event.reply->rttMs) : QStringLiteral("reply without time");
}

inline QStringList describeAll(const QList<PingEvent> &events)
{
    QStringList lines;
    for (const PingEvent &event : events)
        lines << describe(event);
    return lines;
}
