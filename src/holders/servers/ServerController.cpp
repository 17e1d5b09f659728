/*
 * Turns the service's server list into a ranked catalogue: fetch, probe, sort, then swap in the
 * new list and signal. Until that swap the previous catalogue stays published, so a failed refresh
 * takes nothing from readers. The lookups read the published list and start a short refresh
 * themselves when it is empty.
 */
#include "ServerController.h"

#include "i18n/Translations.h"

#include <QSet>

#include <algorithm>
#include <exception>

namespace {

QSet<QString> lowerCaseSet(const QStringList &texts)
{
    QSet<QString> set;
    for (const QString &text : texts)
        set.insert(text.toLower());
    return set;
}

// `servers` returns a reference, so the empty answer before the first publication needs an object
// that outlives the call.
const QList<PingInfo> noServers;

} // namespace

ServerController::ServerController(ServerListRequest request, PingRunner &runner, const Translations &translations,
                                   QObject *parent)
    : QObject(parent), m_request(std::move(request)), m_prober(runner), m_translations(translations)
{
}

const QList<PingInfo> &ServerController::servers() const
{
    return m_servers ? *m_servers : noServers;
}

bool ServerController::hasServers() const
{
    return !servers().isEmpty();
}

QCoro::Task<Outcome<void>> ServerController::refreshServers(int probeSeconds)
{
    try {
        Outcome<QList<Address>> listed = co_await m_request();
        if (!listed)
            co_return Outcome<void>::failure(listed.error());
        // An empty list counts as a failure, so it is never probed and cannot replace a filled
        // catalogue.
        if (listed->isEmpty())
            co_return Outcome<void>::failure(serverListError());
        ProbedServers probed = co_await m_prober.probeServers(std::move(listed).value(), probeSeconds);
        // A list given back from the probe cache may be the one already published: it is sorted
        // and nobody needs telling.
        if (probed == m_servers)
            co_return Outcome<void>();
        // Sorts in place the list that the probe cache may share, so a later cache hit gives back
        // the ranked order. Servers that rank equal keep their relative order.
        std::stable_sort(probed->begin(), probed->end(), PingInfo::ranksBefore);
        m_servers = std::move(probed);
        Q_EMIT serversChanged();
        co_return Outcome<void>();
    } catch (const std::exception &error) {
        co_return Outcome<void>::failure(QString::fromUtf8(error.what()));
    }
}

// The filters are taken by value because the coroutine may suspend for the refresh, and references
// to a caller's lists might not last that long.
QCoro::Task<QList<PingInfo>> ServerController::findServers(QStringList includeCountries, QStringList excludeCountries,
                                                           std::optional<QStringList> nameKeywords)
{
    if (!hasServers())
        co_await refreshServers(onDemandProbeSeconds);
    const QSet<QString> include = lowerCaseSet(includeCountries);
    const QSet<QString> exclude = lowerCaseSet(excludeCountries);
    const QSet<QString> keywords = lowerCaseSet(nameKeywords.value_or(QStringList()));
    const auto nameMatches = [&keywords](const std::optional<QString> &name) {
        if (!name)
            return false;
        const QString lower = name->toLower();
        return std::any_of(keywords.cbegin(), keywords.cend(), [&lower](const QString &keyword) { return lower.contains(keyword); });
    };

    QList<PingInfo> found;
    for (const PingInfo &entry : servers()) {
        const QString country = entry.serverAddress.countryCode.toLower();
        // Exclusion wins over inclusion: with DE and FR included and FR excluded, only DE passes.
        if ((!include.isEmpty() && !include.contains(country)) || exclude.contains(country))
            continue;
        // Once keywords are given, a server without a name is dropped, as it can match none.
        if (!keywords.isEmpty() && !nameMatches(entry.serverAddress.name))
            continue;
        found.append(entry);
    }
    co_return found;
}

QCoro::Task<Outcome<Address>> ServerController::automaticChoice()
{
    if (!hasServers()) {
        const Outcome<void> refreshed = co_await refreshServers(onDemandProbeSeconds);
        // The caller gets the translated list message whatever error the refresh gave. The second
        // test guards `constFirst` below, which needs a filled list.
        if (!refreshed || !hasServers())
            co_return Outcome<Address>::failure(serverListError());
    }
    co_return servers().constFirst().serverAddress;
}

QString ServerController::serverListError() const
{
    return m_translations.translate(QStringLiteral("server_list_network_error"));
}
