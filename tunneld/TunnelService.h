#pragma once

#include "ChannelServer.h"
#include "TunnelEngine.h"

#include <QObject>

#include <chrono>

/**
 * @brief The methods of the channel "vpn_plugin": "start" (with the configuration text),
 * "stop" and "getStatus", and the status event "vpn_plugin/status" on every change.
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
    };

    explicit TunnelService(Options options, QObject *parent = nullptr);

    /** Opens the channel; an error text, or empty. */
    QString listen(const QString &socketPath);

private:
    ChannelMessage::Reply handle(const ChannelMessage::Request &request);
    ChannelMessage::Reply start(qint64 id, const QJsonObject &arguments);
    void report(quint64 generation, TunnelState state, const QString &error);
    void setStatus(TunnelState state, const QString &error);
    QJsonObject statusMap() const;

    Options m_options;
    ChannelServer m_channel;
    TunnelEngine m_engine;
    TunnelState m_state = TunnelState::Disconnected;
    QString m_error;
    /** Counts starts and stops, so that a replaced tunnel's late reports are ignored. */
    quint64 m_generation = 0;
};
