/*
 * Keeps the last reading as a baseline and turns each later one into a rate.
 */
#include "TrafficHistory.h"

void TrafficHistory::add(const TrafficCounts &counts, qint64 at)
{
    if (m_counts && at <= m_countsAt)
        return;
    if (m_counts && counts.since != m_counts->since)
        m_rates.clear();
    const bool continues = m_counts && counts.since == m_counts->since && counts.up >= m_counts->up && counts.down >= m_counts->down;
    if (continues) {
        // Above zero, as earlier or equal times returned at the top: 3000 bytes more after 1500 ms
        // give 2000 per second.
        const double seconds = double(at - m_countsAt) / 1000;
        m_rates.push_back({at, double(counts.up - m_counts->up) / seconds, double(counts.down - m_counts->down) / seconds});
        while (m_rates.front().at < at - spanMs)
            m_rates.pop_front();
    }
    m_counts = counts;
    m_countsAt = at;
}

void TrafficHistory::clear()
{
    m_counts.reset();
    m_countsAt = 0;
    m_rates.clear();
}
