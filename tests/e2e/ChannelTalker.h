#pragma once

#include "ChannelMessage.h"

#include <QJsonObject>
#include <QList>
#include <QLocalSocket>

#include <functional>
#include <memory>
#include <optional>

/**
 * @brief The client's side of the tunnel service's channel, spoken plainly: requests, their
 * replies, status events. Every wait turns the event loop, so that D-Bus stand-ins served by the
 * same process keep answering, and is bounded.
 */
class ChannelTalker
{
public:
    bool connectTo(const QString &path);
    /** Sends a request and waits for its reply (at most `timeoutMs`). */
    std::optional<ChannelMessage::Reply> call(const QString &method, const QJsonObject &arguments = {}, int timeoutMs = 10000);
    /** Waits for a status event whose data matches `wanted`, among those that came since the last wait. */
    std::optional<QJsonObject> waitForStatus(const std::function<bool(const QJsonObject &)> &wanted, int timeoutMs = 20000);

private:
    void pump(int ms);

    std::unique_ptr<QLocalSocket> m_socket;
    ChannelMessage::LineReader m_reader;
    QList<ChannelMessage::Reply> m_replies;
    QList<QJsonObject> m_events;
    qint64 m_lastId = 0;
};
