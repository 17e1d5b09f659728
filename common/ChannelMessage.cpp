/*
 * Converts channel messages to and from single lines of JSON and cuts an incoming byte stream into
 * such lines. Bytes go into `LineReader::append`, complete lines come out of `next`, and `decode`
 * turns each into a request, reply or event, or says why it cannot. `next` should be called until
 * it returns nothing, since one append can complete several lines.
 */
#include "ChannelMessage.h"

#include "RuntimeDirectory.h"

#include <QDir>
#include <QJsonDocument>

namespace ChannelMessage {
namespace {

// Compact JSON escapes a line feed inside a text as \n, so the one added here is the only raw one
// and marks the end of the message.
QByteArray line(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<qint64> messageId(const QJsonValue &value)
{
    // Ids are small counters; a double that is not a whole number is not an id.
    if (!value.isDouble())
        return std::nullopt;
    const double id = value.toDouble();
    // The upper bound is 2^53 - 1, up to which a double holds every whole number exactly. The
    // range is tested before the cast, which is undefined for a double that does not fit; 7.5
    // fails because it casts to 7.
    if (id < 0 || id > 9007199254740991.0 || id != double(qint64(id)))
        return std::nullopt;
    return qint64(id);
}

} // namespace

QByteArray encode(const Request &request)
{
    QJsonObject object{{QStringLiteral("id"), request.id}, {QStringLiteral("method"), request.method}};
    if (!request.arguments.isEmpty())
        object.insert(QStringLiteral("arguments"), request.arguments);
    return line(object);
}

QByteArray encode(const Reply &reply)
{
    // A successful reply without a value must carry null: inserting an undefined value leaves the
    // key out, and `decode` refuses a reply with neither key.
    QJsonObject object{{QStringLiteral("id"), reply.id}};
    if (reply.failed)
        object.insert(QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), reply.errorCode}, {QStringLiteral("message"), reply.errorMessage}});
    else
        object.insert(QStringLiteral("result"), reply.result);
    return line(object);
}

QByteArray encode(const Event &event)
{
    return line(QJsonObject{{QStringLiteral("event"), event.name}, {QStringLiteral("data"), event.data}});
}

Outcome<Message> decode(const QByteArray &text)
{
    using Result = Outcome<Message>;
    if (text.size() > maxMessageBytes)
        return Result::failure(QStringLiteral("message too long"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return Result::failure(QStringLiteral("not JSON: ") + error.errorString());
    if (!document.isObject())
        return Result::failure(QStringLiteral("not a JSON object"));
    const QJsonObject object = document.object();

    // Events are tested first because they have no id; the other forms need one. Absent data
    // becomes an empty object.
    if (object.contains(QStringLiteral("event"))) {
        const QJsonValue name = object.value(QStringLiteral("event"));
        const QJsonValue data = object.value(QStringLiteral("data"));
        if (!name.isString() || !(data.isObject() || data.isUndefined()))
            return Result::failure(QStringLiteral("malformed event"));
        return Result(Event{name.toString(), data.toObject()});
    }

    const auto id = messageId(object.value(QStringLiteral("id")));
    if (!id)
        return Result::failure(QStringLiteral("missing or invalid id"));

    if (object.contains(QStringLiteral("method"))) {
        const QJsonValue method = object.value(QStringLiteral("method"));
        const QJsonValue arguments = object.value(QStringLiteral("arguments"));
        if (!method.isString() || !(arguments.isObject() || arguments.isUndefined()))
            return Result::failure(QStringLiteral("malformed request"));
        return Result(Request{*id, method.toString(), arguments.toObject()});
    }
    if (object.contains(QStringLiteral("error"))) {
        // An error that is not an object turns into an empty one and is refused for its missing
        // message. A missing code is accepted as empty text.
        const QJsonObject failure = object.value(QStringLiteral("error")).toObject();
        const QJsonValue message = failure.value(QStringLiteral("message"));
        if (!message.isString())
            return Result::failure(QStringLiteral("malformed error reply"));
        return Result(Reply{*id, {}, true, failure.value(QStringLiteral("code")).toString(), message.toString()});
    }
    if (object.contains(QStringLiteral("result")))
        return Result(Reply{*id, object.value(QStringLiteral("result")), false, {}, {}});
    return Result::failure(QStringLiteral("neither request, reply nor event"));
}

Outcome<QString> socketPath()
{
    const auto directory = RuntimeDirectory::location();
    if (!directory)
        return Outcome<QString>::failure(QStringLiteral("The tunnel service's channel has no safe place: ") + directory.error());
    return QDir(directory.value()).filePath(QStringLiteral("vpn_plugin"));
}

void LineReader::append(const QByteArray &bytes)
{
    if (!m_overflowed)
        m_buffer.append(bytes);
}

std::optional<QByteArray> LineReader::next()
{
    if (m_overflowed)
        return std::nullopt;
    // Bytes before `m_scanned` are known to hold no line feed, so a slowly arriving line is not
    // searched again. After "abc" and then "d\nef", the search starts at 3, finds 4, returns
    // "abcd" and keeps "ef".
    const qsizetype end = m_buffer.indexOf('\n', m_scanned);
    if (end < 0) {
        m_scanned = m_buffer.size();
        if (m_buffer.size() > maxMessageBytes) {
            m_overflowed = true;
            m_buffer.clear();
        }
        return std::nullopt;
    }
    // A long line can arrive together with its line feed, so the limit is tested here too; exactly
    // 65536 bytes still pass.
    if (end > maxMessageBytes) {
        m_overflowed = true;
        m_buffer.clear();
        return std::nullopt;
    }
    QByteArray message = m_buffer.left(end);
    m_buffer.remove(0, end + 1);
    m_scanned = 0;
    return message;
}

} // namespace ChannelMessage
