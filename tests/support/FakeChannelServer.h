/*
 * Listens on a local socket in its own temporary directory and exchanges newline-terminated
 * channel messages. Bytes gather in a buffer for each client; every complete line that decodes to
 * a request is recorded, answered by method name from `answers` unless silent, and then announced
 * with requestReceived(). A test scripts `answers` before the request arrives, and can push
 * events, raw bytes or a disconnection itself. The event loop must run for requests to be read.
 */
#pragma once

#include "ChannelMessage.h"

#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

/**
 * @brief A stand-in for the tunnel service's channel inside a test process: records every
 * request and answers each method as scripted (a result, an error, or never).
 */
class FakeChannelServer : public QObject
{
    Q_OBJECT

public:
    // A default-constructed answer holds a null result and no error. That is also what a method
    // missing from `answers` gets, because the lookup falls back to a default value.
    struct Answer
    {
        QJsonValue result;
        std::optional<QString> error; ///< answer with this error message instead
        bool silent = false;          ///< never answer

        static Answer with(QJsonValue result) { return {std::move(result), std::nullopt, false}; }
        static Answer failing(QString message) { return {QJsonValue(), std::move(message), false}; }
    };

    FakeChannelServer()
    {
        // The access option is applied when listen() creates the socket, so it has to be set
        // first.
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        m_server.listen(socketPath());
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QLocalSocket *client = m_server.nextPendingConnection()) {
                m_clients.append(client);
                connect(client, &QLocalSocket::readyRead, this, [this, client] { read(client); });
            }
        });
        answers[QStringLiteral("stop")] = Answer::with(true);
        answers[QStringLiteral("start")] = Answer::with(true);
        answers[QStringLiteral("getStatus")] = Answer::with(QJsonObject{{QStringLiteral("status"), 0}});
    }

    QString socketPath() const { return m_dir.filePath(QStringLiteral("vpn_plugin")); }

    void sendEvent(const QJsonObject &data)
    {
        for (QLocalSocket *client : std::as_const(m_clients))
            client->write(ChannelMessage::encode(ChannelMessage::Event{QString::fromLatin1(ChannelMessage::statusEventName), data}));
    }
    void sendRaw(const QByteArray &bytes)
    {
        for (QLocalSocket *client : std::as_const(m_clients))
            client->write(bytes);
    }
    void dropClients()
    {
        // abort() closes at once and discards unsent bytes, where a normal disconnect would first
        // write them out.
        for (QLocalSocket *client : std::as_const(m_clients))
            client->abort();
        m_clients.clear();
    }

    QMap<QString, Answer> answers;
    QList<ChannelMessage::Request> requests;

    QStringList methods() const
    {
        QStringList names;
        for (const auto &request : requests)
            names << request.method;
        return names;
    }

Q_SIGNALS:
    void requestReceived(const QString &method);

private:
    void read(QLocalSocket *client)
    {
        m_pending[client].append(client->readAll());
        QByteArray &buffer = m_pending[client];
        // Handles each complete line and keeps the rest for the next readyRead: "A\nB\nC" yields A
        // and B and leaves C in the buffer.
        for (qsizetype end = buffer.indexOf('\n'); end >= 0; end = buffer.indexOf('\n')) {
            const auto message = ChannelMessage::decode(buffer.left(end));
            buffer.remove(0, end + 1);
            const auto *request = message.ok() ? std::get_if<ChannelMessage::Request>(&message.value()) : nullptr;
            if (!request)
                continue;
            requests.append(*request);
            const Answer answer = answers.value(request->method);
            if (!answer.silent) {
                ChannelMessage::Reply reply{request->id, answer.result, bool(answer.error), QStringLiteral("failed"),
                                            answer.error.value_or(QString())};
                client->write(ChannelMessage::encode(reply));
            }
            // Emitted after the request is recorded and any reply written, so a slot already finds
            // it in `requests`. Silent methods are announced too.
            Q_EMIT requestReceived(request->method);
        }
    }

    // Declared before the server, so the directory exists when the server listens and is removed
    // only after the server is gone.
    QTemporaryDir m_dir;
    QLocalServer m_server;
    QList<QLocalSocket *> m_clients;
    QHash<QLocalSocket *, QByteArray> m_pending;
};
