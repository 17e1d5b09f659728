#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <deque>

/**
 * @brief How many requests each key (an e-mail address, a client address) may make within a
 * sliding time window. Kept in memory: a restarted sandbox starts with full budgets.
 */
class RequestBudget
{
public:
    RequestBudget(int maxRequests, std::chrono::milliseconds window) : m_maxRequests(maxRequests), m_windowMs(window.count()) {}

    /** Counts one request of `key` at `nowMs`; false, and nothing counted, when its budget is spent. */
    bool take(const QString &key, qint64 nowMs);

private:
    /** Forgets every key whose requests have all left the window, so the table stays small. */
    void forgetIdleKeys(qint64 nowMs);

    int m_maxRequests;
    qint64 m_windowMs;
    QHash<QString, std::deque<qint64>> m_requests; ///< per key, the times of its requests in the window, oldest first
};
