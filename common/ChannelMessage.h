#pragma once

#include "Outcome.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <variant>

/**
 * @brief The messages of the channel "vpn_plugin" between the client and the tunnel service:
 * newline-delimited compact JSON, one message per line, at most `maxMessageBytes` each.
 * docs/ipc.md describes the protocol.
 */
namespace ChannelMessage {

constexpr qsizetype maxMessageBytes = 64 * 1024;
inline constexpr char statusEventName[] = "vpn_plugin/status";

/** `{"id":n,"method":"…","arguments":{…}}` */
struct Request
{
    qint64 id = 0;
    QString method;
    QJsonObject arguments;
};

/** `{"id":n,"result":…}` or `{"id":n,"error":{"code":"…","message":"…"}}` */
struct Reply
{
    qint64 id = 0;
    QJsonValue result;
    bool failed = false;
    QString errorCode;
    QString errorMessage;
};

/** `{"event":"…","data":{…}}` */
struct Event
{
    QString name;
    QJsonObject data;
};

using Message = std::variant<Request, Reply, Event>;

QByteArray encode(const Request &request);
QByteArray encode(const Reply &reply);
QByteArray encode(const Event &event);

/** Reads one line (without its line feed); anything else than the three forms is refused. */
Outcome<Message> decode(const QByteArray &line);

/**
 * The socket file of the channel: "vpn_plugin" in the user's private runtime directory, an
 * absolute path; or why there is no such directory (then there is no channel at all).
 */
Outcome<QString> socketPath();

/**
 * @brief Cuts a byte stream into lines, refusing any line longer than `maxMessageBytes`.
 * Once a line is too long the reader stays failed: the connection must be closed.
 */
class LineReader
{
public:
    void append(const QByteArray &bytes);
    /** The next complete line without its line feed, or none until one has arrived. */
    std::optional<QByteArray> next();
    bool overflowed() const { return m_overflowed; }

private:
    QByteArray m_buffer;
    qsizetype m_scanned = 0;
    bool m_overflowed = false;
};

} // namespace ChannelMessage
