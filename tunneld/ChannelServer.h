#pragma once

#include "ChannelMessage.h"

#include <QList>
#include <QObject>

#include <functional>

class QLocalServer;
class QLocalSocket;

/**
 * @brief The service's end of the channel "vpn_plugin": an owner-only local socket that
 * answers each request with the handler's reply and sends events to every connected client.
 * A client that sends a malformed or oversized message, or stops reading, is dropped alone.
 */
class ChannelServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<ChannelMessage::Reply(const ChannelMessage::Request &)>;

    explicit ChannelServer(Handler handler, QObject *parent = nullptr);

    /**
     * Listens at `path`. A socket file left behind by a service that died is replaced; one that
     * a live service answers on is left alone. An error text, or empty.
     */
    QString listen(const QString &path);
    void broadcast(const ChannelMessage::Event &event);

private:
    void admit();
    void readFrom(QLocalSocket *client);
    void send(QLocalSocket *client, const QByteArray &bytes);
    void drop(QLocalSocket *client, const char *why);

    Handler m_handler;
    QLocalServer *m_server;
    QList<QLocalSocket *> m_clients;
};
