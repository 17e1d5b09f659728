#pragma once

#include "PingInfo.h"
#include "TaskScope.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <memory>

class PingRunner;

/** @brief A catalogue as probed; the catalogue holder sorts and publishes this same list. */
using ProbedServers = std::shared_ptr<QList<PingInfo>>;

/**
 * @brief Probes server lists and keeps the longest probe's result for the life of the process.
 *
 * A probe at most as long as the cached one gives the cached list back at once, as long as the
 * service lists the same servers in the same order; a changed list is always probed anew. Only
 * a longer probe with a non-empty result replaces the cache.
 */
class ServerProber
{
public:
    explicit ServerProber(PingRunner &runner) : m_runner(runner) {}

    QCoro::Task<ProbedServers> probeServers(QList<Address> addresses, int probeSeconds);

private:
    bool cacheServes(const QList<Address> &addresses, int probeSeconds) const;

    PingRunner &m_runner;
    int m_cachedProbeSeconds = -1;
    ProbedServers m_cachedResult;
    /** The cached servers in the order the service listed them (the result gets sorted). */
    QList<Address> m_cachedAddresses;
    TaskScope m_tasks;
};
