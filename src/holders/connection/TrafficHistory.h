#pragma once

#include "tunnel/TrafficCounts.h"

#include <deque>
#include <optional>

/**
 * @brief Turns successive counts of the tunnel service into rates, and keeps the rates of the
 * last minute for both directions.
 *
 * Counts of another `since` (a new tunnel, or a service started anew) begin afresh and forget
 * the minute before. Counts that go down under the same `since` (a counter that wrapped or was
 * reset) become the new baseline: a rate is never negative.
 */
class TrafficHistory
{
public:
    /** How far back the rates are kept. */
    static constexpr qint64 spanMs = 60000;

    /** The average rate, in bytes per second, of the step that ended `at`. */
    struct Rate
    {
        qint64 at = 0; ///< ms of a steady clock
        double up = 0;
        double down = 0;

        friend bool operator==(const Rate &, const Rate &) = default;
    };

    /** Counts read at `at`, ms of a steady clock; a reading no later than the last one is ignored. */
    void add(const TrafficCounts &counts, qint64 at);
    void clear();

    /** The last counts taken; none before the first. */
    const std::optional<TrafficCounts> &counts() const { return m_counts; }
    /** The latest rate; zeros until two readings of the same counts were taken. */
    Rate latest() const { return m_rates.empty() ? Rate{} : m_rates.back(); }
    /** The rates of the last `spanMs` before the latest, oldest first. */
    const std::deque<Rate> &rates() const { return m_rates; }

private:
    std::optional<TrafficCounts> m_counts;
    qint64 m_countsAt = 0;
    std::deque<Rate> m_rates;
};
