#pragma once

#include "ChannelServer.h"
#include "TunnelEngine.h"
#include "SystemProxyBackend.h"

#include <QObject>

#include <chrono>

class SystemProxy;

/**
 * @brief The methods of the channel "vpn_plugin": "start" (with the configuration text),
 * "stop", "getStatus" and "getTraffic", and the status event "vpn_plugin/status" on every change.
 */
class TunnelService : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        /** How long a local application may take to send its proxy request. */
        std::chrono::milliseconds requestTimeLimit{30000};
        /** A CA the relays' certificates may chain to, besides the system's. */
        QByteArray extraCaPem;
        /** Points the desktop at the local proxies while connected; none: the desktop is never touched. */
        SystemProxy *systemProxy = nullptr;
        /** Where full-device mode's network helper listens. */
        QString netHelperSocket = QStringLiteral("/run/tarnwick-netd.sock");
    };

    explicit TunnelService(Options options, QObject *parent = nullptr);

    /** Opens the channel; an error text, or empty. */
    QString listen(const QString &socketPath);
    /** Stops the tunnel and gives the desktop's proxy settings back, before the service ends. */
    void shutDown();

private:
    ChannelMessage::Reply handle(const ChannelMessage::Request &request);
    ChannelMessage::Reply start(qint64 id, const QJsonObject &arguments);
    void report(quint64 generation, TunnelState state, const QString &error);
    void setStatus(TunnelState state, const QString &error);
    void broadcastStatus();
    void followSystemProxy(TunnelState state);
    QJsonObject statusMap() const;
    /** {"up":N,"down":N,"since":ms}: the bytes the tunnel of the last start carried each way. */
    QJsonObject trafficMap() const;

    Options m_options;
    ChannelServer m_channel;
    TunnelEngine m_engine;
    TunnelState m_state = TunnelState::Disconnected;
    QString m_error;
    /** Counts starts and stops, so that a replaced tunnel's late reports are ignored. */
    quint64 m_generation = 0;
    /** What the running tunnel's "start" asked for the system proxy, and its local proxies. */
    bool m_systemProxyWanted = false;
    bool m_fullDeviceWanted = false;
    LocalProxyPorts m_ports;
    bool m_systemProxySet = false;
};
