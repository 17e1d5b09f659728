/*
 * Accepts local socket clients, turns their bytes into requests for the handler and writes the
 * replies back, while broadcast sends events to the same clients. m_clients is the shared state: a
 * socket in it is being served, and leaving the list ends its reading loop. Both replies and
 * events go through send, which may drop the client, so code that calls it has to expect the list
 * to change.
 */
#include "ChannelServer.h"

#include "LogCategories.h"
#include "PeerCredentials.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <memory>

namespace {
constexpr qsizetype maxClients = 32;
/** Unsent bytes a client may leave behind before it counts as not reading. */
constexpr qint64 maxBacklog = 1024 * 1024;
constexpr int liveServerProbeMs = 500;

// A socket file alone does not prove a live service; only an accepted connection within the time
// limit does.
bool someoneAnswers(const QString &path)
{
    QLocalSocket probe;
    probe.connectToServer(path);
    return probe.waitForConnected(liveServerProbeMs);
}
} // namespace

ChannelServer::ChannelServer(Handler handler, QObject *parent) : QObject(parent), m_handler(std::move(handler)), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &ChannelServer::admit);
}

QString ChannelServer::listen(const QString &path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("Cannot create the folder of the channel %1").arg(path);
    // Checked first: with owner-only access Qt renames its new socket over the path, which would
    // silently take the channel from a live service.
    if (QFileInfo::exists(path)) {
        if (someoneAnswers(path))
            return QStringLiteral("The tunnel service is already running on %1").arg(path);
        // Nobody answered, so the file is a leftover, and it would otherwise stand in the way of
        // the new socket.
        QLocalServer::removeServer(path);
    }
    if (!m_server->listen(path))
        return QStringLiteral("Cannot open the channel %1: %2").arg(path, m_server->errorString());
    return {};
}

void ChannelServer::admit()
{
    while (QLocalSocket *client = m_server->nextPendingConnection()) {
        if (m_clients.size() >= maxClients || !isTrustedPeer(client->socketDescriptor())) {
            qCWarning(lcTunneld) << "Refusing a channel client: too many clients, or another user";
            client->abort();
            client->deleteLater();
            continue;
        }
        m_clients.append(client);
        // Each client has its own reader, kept alive by the lambda, so a line that arrives in
        // pieces is completed by later reads.
        auto reader = std::make_shared<ChannelMessage::LineReader>();
        connect(client, &QLocalSocket::readyRead, this, [this, client, reader] {
            while (m_clients.contains(client) && client->bytesAvailable() > 0) {
                reader->append(client->read(ChannelMessage::maxMessageBytes));
                while (const auto line = reader->next()) {
                    const auto message = ChannelMessage::decode(*line);
                    if (!message.ok()) {
                        drop(client, "malformed message");
                        return;
                    }
                    if (const auto *request = std::get_if<ChannelMessage::Request>(&message.value()))
                        send(client, ChannelMessage::encode(m_handler(*request)));
                    // The send above may have dropped this client for its backlog, and the
                    // remaining lines must then not be handled.
                    if (!m_clients.contains(client))
                        return;
                }
                if (reader->overflowed()) {
                    drop(client, "oversized message");
                    return;
                }
            }
        });
        connect(client, &QLocalSocket::disconnected, this, [this, client] {
            m_clients.removeOne(client);
            client->deleteLater();
        });
    }
}

void ChannelServer::broadcast(const ChannelMessage::Event &event)
{
    const QByteArray bytes = ChannelMessage::encode(event);
    // Loops over a copy, because send may remove a client from m_clients.
    for (QLocalSocket *client : QList<QLocalSocket *>(m_clients))
        send(client, bytes);
}

void ChannelServer::send(QLocalSocket *client, const QByteArray &bytes)
{
    // Checked before writing, so one message may carry the backlog past the limit; the next send
    // then drops the client.
    if (client->bytesToWrite() > maxBacklog) {
        drop(client, "client stopped reading");
        return;
    }
    client->write(bytes);
}

void ChannelServer::drop(QLocalSocket *client, const char *why)
{
    qCWarning(lcTunneld) << "Dropping a channel client:" << why;
    m_clients.removeOne(client);
    // Disconnected before abort, so the disconnected handler does not run as well. Deletion is
    // deferred because this may be running inside the socket's own readyRead signal.
    client->disconnect(this);
    client->abort();
    client->deleteLater();
}
