/*
 * Answers a probe from the stored result when that will do, otherwise pings and perhaps stores the
 * outcome. The stored list and the one handed out are the same object, so a caller's sorting shows
 * in both.
 */
#include "ServerProber.h"

#include "PingProbe.h"

#include <algorithm>

namespace {

// Host and port alone would not do: a cached entry would bring back the old name or country of a
// changed server.
bool sameServer(const Address &a, const Address &b)
{
    return a.ip == b.ip && a.port == b.port && a.name == b.name && a.countryCode == b.countryCode && a.vip == b.vip;
}

} // namespace

QCoro::Task<ProbedServers> ServerProber::probeServers(QList<Address> addresses, int probeSeconds)
{
    // A copy: QCoro 0.8 moves out of a named object handed to co_return, even a member.
    if (cacheServes(addresses, probeSeconds))
        co_return ProbedServers(m_cachedResult);
    const QList<Address> probed = addresses;
    auto result = std::make_shared<QList<PingInfo>>(co_await runPingProbe(m_runner, m_tasks, std::move(addresses), probeSeconds));
    // Tested after the wait, so a shorter probe that ends late cannot displace a longer one stored
    // meanwhile.
    if (m_cachedProbeSeconds < probeSeconds && !result->isEmpty()) {
        m_cachedProbeSeconds = probeSeconds;
        m_cachedResult = result;
        m_cachedAddresses = probed;
    }
    co_return result;
}

bool ServerProber::cacheServes(const QList<Address> &addresses, int probeSeconds) const
{
    return m_cachedResult && m_cachedProbeSeconds >= probeSeconds
        && std::equal(addresses.cbegin(), addresses.cend(), m_cachedAddresses.cbegin(), m_cachedAddresses.cend(), sameServer);
}
