/*
 * Converts status reports to and from the channel's JSON objects, and tunnel states to text.
 * fromMap refuses a report only because of its status and lets the other fields fall back, while
 * toMap leaves out what fromMap would read the same when absent.
 */
#include "VpnStatus.h"

#include "JsonReader.h"

namespace {
// Indexed by the number of both enums, so the order has to stay disconnected 0, connecting 1,
// connected 2 in each.
const char *const statusNames[] = {"disconnected", "connecting", "connected"};
}

QString toString(VpnStatus status)
{
    return QStringLiteral("VpnStatus.") + QLatin1String(statusNames[int(status)]);
}

QString toString(ConnectState state)
{
    return QStringLiteral("ConnectState.") + QLatin1String(statusNames[int(state)]);
}

std::optional<StatusEvent> StatusEvent::fromMap(const QJsonObject &map)
{
    const auto status = JsonReader::integerPart(map.value(QStringLiteral("status")));
    // The range is tested before the cast to the enum. Comparing with the double refuses
    // fractions: 1.5 has the integer part 1, which differs from 1.5.
    if (!status || *status < 0 || *status > 2 || double(*status) != map.value(QStringLiteral("status")).toDouble())
        return std::nullopt;
    StatusEvent event{VpnStatus(*status), std::nullopt, std::nullopt};
    const QJsonValue error = map.value(QStringLiteral("error"));
    if (error.isString())
        event.error = error.toString();
    const QJsonValue systemProxy = map.value(QStringLiteral("systemProxy"));
    if (systemProxy.isBool())
        event.systemProxy = systemProxy.toBool();
    event.fullDevice = map.value(QStringLiteral("fullDevice")).toBool(false);
    event.blocking = map.value(QStringLiteral("blocking")).toBool(false);
    return event;
}

QJsonObject StatusEvent::toMap() const
{
    QJsonObject map{{QStringLiteral("status"), int(status)}};
    if (error)
        map.insert(QStringLiteral("error"), *error);
    if (systemProxy)
        map.insert(QStringLiteral("systemProxy"), *systemProxy);
    if (fullDevice)
        map.insert(QStringLiteral("fullDevice"), true);
    if (blocking)
        map.insert(QStringLiteral("blocking"), true);
    return map;
}

QString StatusEvent::toString() const
{
    return QStringLiteral("StatusEvent{status: %1, error: %2}")
        .arg(::toString(status), error ? *error : QStringLiteral("none"));
}
