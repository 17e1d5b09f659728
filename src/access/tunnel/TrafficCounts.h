#pragma once

#include <QJsonObject>

#include <optional>

/** @brief The tunnel service's byte counts of the running tunnel, as "getTraffic" reports them. */
struct TrafficCounts
{
    qint64 up = 0;    ///< bytes from local applications into the tunnel
    qint64 down = 0;  ///< bytes from the tunnel to local applications
    qint64 since = 0; ///< when the service began these counts, ms since the epoch; a new value means new counts

    /** The largest count a JSON number holds exactly, 2^53 − 1. */
    static constexpr qint64 largest = (qint64(1) << 53) - 1;

    /** Reads {"up":N,"down":N,"since":ms}; none unless each is a whole number from 0 to `largest`. */
    static std::optional<TrafficCounts> fromMap(const QJsonObject &map);

    friend bool operator==(const TrafficCounts &, const TrafficCounts &) = default;
};
