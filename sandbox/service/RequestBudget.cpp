#include "RequestBudget.h"

namespace {
/** Past this many keys, idle ones are forgotten before a new one is added. */
constexpr qsizetype keysBeforeCleanUp = 1024;
} // namespace

bool RequestBudget::take(const QString &key, qint64 nowMs)
{
    if (m_requests.size() >= keysBeforeCleanUp && !m_requests.contains(key))
        forgetIdleKeys(nowMs);
    std::deque<qint64> &times = m_requests[key];
    while (!times.empty() && times.front() <= nowMs - m_windowMs)
        times.pop_front();
    if (qsizetype(times.size()) >= m_maxRequests)
        return false;
    times.push_back(nowMs);
    return true;
}

void RequestBudget::forgetIdleKeys(qint64 nowMs)
{
    m_requests.removeIf([this, nowMs](QHash<QString, std::deque<qint64>>::iterator entry) {
        return entry->empty() || entry->back() <= nowMs - m_windowMs;
    });
}
