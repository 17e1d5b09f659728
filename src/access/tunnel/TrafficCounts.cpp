/*
 * Reads three counters from a JSON map and gives either all of them or none.
 */
#include "TrafficCounts.h"

#include <cmath>

namespace {
// Accepts a whole number from 0 to largest: 12 passes, while 12.5, -1 and the text "12" give none.
// A missing key gives none as well.
std::optional<qint64> wholeCount(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range must hold before the cast below, which is undefined for a double that qint64
    // cannot represent. Written as a negation, the test also refuses NaN.
    if (!(number >= 0 && number <= double(TrafficCounts::largest)) || std::trunc(number) != number)
        return std::nullopt;
    return qint64(number);
}
} // namespace

std::optional<TrafficCounts> TrafficCounts::fromMap(const QJsonObject &map)
{
    const auto up = wholeCount(map.value(QStringLiteral("up")));
    const auto down = wholeCount(map.value(QStringLiteral("down")));
    const auto since = wholeCount(map.value(QStringLiteral("since")));
    if (!up || !down || !since)
        return std::nullopt;
    return TrafficCounts{*up, *down, *since};
}
