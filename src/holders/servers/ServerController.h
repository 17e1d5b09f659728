#pragma once

#include "PingInfo.h"
#include "ServerProber.h"
#include "Outcome.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class PingRunner;
class Translations;

/**
 * @brief The server catalogue: every server the service offers, probed for latency and sorted
 * best first. Refreshes may overlap; each publishes its own complete list, the last one wins.
 */
class ServerController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasServers READ hasServers NOTIFY serversChanged)

public:
    /** The service's server list request. */
    using ServerListRequest = std::function<QCoro::Task<Outcome<QList<Address>>>()>;

    ServerController(ServerListRequest request, PingRunner &runner, const Translations &translations,
                     QObject *parent = nullptr);

    /** The catalogue, best first; replaced whole by each successful refresh, never emptied. */
    const QList<PingInfo> &servers() const;
    bool hasServers() const;

    /** Fetches, probes for `probeSeconds`, sorts and publishes the catalogue; never throws. */
    QCoro::Task<Outcome<void>> refreshServers(int probeSeconds);

    /**
     * The catalogue entries (refreshed first when empty) whose country is included and not
     * excluded, and whose name holds one of the keywords; letter case never matters; empty
     * inputs filter nothing. Best first.
     */
    QCoro::Task<QList<PingInfo>> findServers(QStringList includeCountries, QStringList excludeCountries,
                                             std::optional<QStringList> nameKeywords = std::nullopt);

    /** What the automatic entry stands for now: the best catalogue server, refreshed first when empty. */
    QCoro::Task<Outcome<Address>> automaticChoice();

    /** The probe length of the refreshes on demand (the start-up refresh probes longer). */
    static constexpr int onDemandProbeSeconds = 2;

Q_SIGNALS:
    void serversChanged();

private:
    QString serverListError() const;

    ServerListRequest m_request;
    ServerProber m_prober;
    const Translations &m_translations;
    ProbedServers m_servers;
};
