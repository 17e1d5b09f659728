#pragma once

#include "TrafficCounts.h"
#include "VpnStatus.h"
#include "ChannelMessage.h"
#include "InFlight.h"
#include "Outcome.h"
#include "TaskScope.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QProcess>

#include <chrono>
#include <map>
#include <memory>

class QLocalSocket;
class Translations;

/** @brief Where the tunnel service's channel is and which program provides it. */
struct VpnEndpoint
{
    VpnEndpoint() = default;
    VpnEndpoint(QString socketPath, QString servicePath, QString unusable = {})
        : socketPath(std::move(socketPath)), servicePath(std::move(servicePath)), unusable(std::move(unusable))
    {
    }

    QString socketPath;  ///< the channel "vpn_plugin"
    QString servicePath; ///< started when nobody listens on the channel; empty: never start one
    QString unusable;    ///< why the channel has no safe place, if so; every request then fails with it
};

/** @brief What a "start" asks of the tunnel service besides the configuration. */
struct TunnelOptions
{
    bool systemProxy = true; ///< point the desktop's proxy settings at the tunnel
    bool fullDevice = false; ///< carry the whole device's traffic and DNS
    bool killSwitch = true;  ///< with `fullDevice`: keep the internet blocked if the tunnel drops
};

/** @brief How a "start" ended: taken, refused by the service with its own message, or failed on the way. */
struct StartResult
{
    bool started = false;
    bool refusedByService = false;
    QString error;
};

/**
 * @brief The client's whole contact with the tunnel service: "start", "stop", "getStatus" and
 * "getTraffic" over the channel, and the one shared stream of status events (`statusEvent`).
 *
 * The channel is opened on the first request and kept; before anything is sent the listening
 * peer must run as the current user or as root. When nobody listens, the service installed
 * next to the client is started and the channel tried again for a few seconds; when the
 * service goes away, it is run once more to give the desktop's proxy settings back. Every
 * request has a time limit, so a frozen service never holds a caller for good.
 */
class VpnBridge : public QObject
{
    Q_OBJECT

public:
    /** `texts` words the failures that reach the user, in the language of the moment. */
    VpnBridge(VpnEndpoint endpoint, const Translations &texts, QObject *parent = nullptr);
    ~VpnBridge() override;

    /** The channel in the user's runtime directory and the tunnel service beside this program. */
    static VpnEndpoint defaultEndpoint();

    /** Hands the configuration text to the service, with what else the tunnel should do. */
    QCoro::Task<StartResult> start(QString config, TunnelOptions options = {});
    QCoro::Task<Outcome<void>> stop();
    QCoro::Task<Outcome<StatusEvent>> getStatus();
    /**
     * The running tunnel's byte counts; none when the request failed, the service is older and
     * does not know the method, or its answer is out of bounds. Nothing of that reaches the user.
     */
    QCoro::Task<std::optional<TrafficCounts>> getTraffic();

    static constexpr std::chrono::milliseconds startLimit{5000};
    static constexpr std::chrono::milliseconds stopLimit{3000};
    static constexpr std::chrono::milliseconds statusLimit{3000};

Q_SIGNALS:
    /** Every status report of the service, decoded. */
    void statusEvent(const StatusEvent &event);
    /** A reply arrived or the channel closed; wakes the requests that wait. */
    void repliesChanged(QPrivateSignal);

private:
    /** The service's answer; `refused` tells an error answered by the service from a failure on the way. */
    struct Answer
    {
        Outcome<QJsonValue> reply;
        bool refused = false;
    };
    QCoro::Task<Answer> request(QString method, QJsonObject arguments, std::chrono::milliseconds limit);
    QCoro::Task<Outcome<void>> ensureOpen();
    QCoro::Task<Outcome<void>> open();
    QCoro::Task<bool> tryConnect();
    void readMessages();
    void handle(const ChannelMessage::Message &message);
    void closeChannel(const QString &reason);
    /** Runs the service's restore of the desktop's proxy settings after it went away. */
    void restoreSystemProxy();
    bool restoreRunning() const;
    /** Lets a restore run end first: it holds the channel for a moment, and what it accepts is lost. */
    QCoro::Task<> waitForRestoreRun();
    QString text(const char *key) const;

    VpnEndpoint m_endpoint;
    const Translations &m_texts;
    QPointer<QLocalSocket> m_socket;
    ChannelMessage::LineReader m_reader;
    qint64 m_nextId = 1;
    std::map<qint64, Answer> m_replies; ///< answers not yet taken by their request
    QSet<qint64> m_waiting;                          ///< requests still waiting for an answer
    InFlight<Outcome<void>> m_opening;
    std::unique_ptr<QProcess> m_restoreRun;
    TaskScope m_tasks;
};
