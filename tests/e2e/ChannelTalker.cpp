/*
 * Talks to the tunnel service over a local socket, with pump as the one place that reads it. pump
 * sorts what arrives into replies and events, and call and waitForStatus search those lists
 * between pumps until their deadline. An event that comes in during a call is therefore kept for a
 * later waitForStatus.
 */
#include "ChannelTalker.h"

#include <QDeadlineTimer>
#include <QTest>

bool ChannelTalker::connectTo(const QString &path)
{
    m_socket = std::make_unique<QLocalSocket>();
    m_socket->connectToServer(path);
    return m_socket->waitForConnected(5000);
}

std::optional<ChannelMessage::Reply> ChannelTalker::call(const QString &method, const QJsonObject &arguments, int timeoutMs)
{
    const qint64 id = ++m_lastId;
    m_socket->write(ChannelMessage::encode(ChannelMessage::Request{id, method, arguments}));
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        for (qsizetype i = 0; i < m_replies.size(); ++i) {
            // Replies are matched by id, so one that comes late for an earlier call stays in the
            // list and is not mistaken for this one.
            if (m_replies[i].id == id)
                return m_replies.takeAt(i);
        }
        pump(50);
    }
    return std::nullopt;
}

std::optional<QJsonObject> ChannelTalker::waitForStatus(const std::function<bool(const QJsonObject &)> &wanted, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        while (!m_events.isEmpty()) {
            // Events that do not match are dropped for good, so waits must follow the order in
            // which the statuses are expected.
            const QJsonObject data = m_events.takeFirst();
            if (wanted(data))
                return data;
        }
        pump(50);
    }
    return std::nullopt;
}

void ChannelTalker::pump(int ms)
{
    // Turns the event loop while waiting, which lets the socket receive data.
    QTest::qWait(ms);
    m_reader.append(m_socket->readAll());
    while (const auto line = m_reader.next()) {
        const auto message = ChannelMessage::decode(*line);
        if (!message.ok())
            continue;
        if (const auto *reply = std::get_if<ChannelMessage::Reply>(&message.value()))
            m_replies.append(*reply);
        else if (const auto *event = std::get_if<ChannelMessage::Event>(&message.value()))
            m_events.append(event->data);
    }
}
