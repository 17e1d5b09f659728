/*
 * Carries one POST from connecting to a complete body or a single TransitFailure. The reply's
 * signals move m_phase forward, and the phase decides which limit the one timer runs with and how
 * its expiry is reported. Every way out passes through end(), which stops the timer, lets go of
 * the reply and wakes the coroutine waiting in post(). Nothing resets m_ended, so an exchange
 * serves one post() call.
 */
#include "HttpExchange.h"

#include "Delays.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>

namespace {
// The network layer buffers at most this much of the body before the client reads it.
constexpr qint64 readPieceBytes = 64 * 1024;

QString secondsText(std::chrono::milliseconds stated)
{
    // Shows a fraction only when there is one: 15000 ms reads "15", 1500 ms reads "1.5".
    return QString::number(double(stated.count()) / 1000.0);
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}
} // namespace

HttpExchange::HttpExchange(QNetworkAccessManager &network, HttpLimits limits)
    : m_network(network), m_limits(limits)
{
    m_timeLimit.setSingleShot(true);
    connect(&m_timeLimit, &QTimer::timeout, this, &HttpExchange::onTimeLimit);
}

HttpExchange::~HttpExchange()
{
    // An exchange destroyed midway still aborts its request; after a normal end this does nothing.
    end();
}

QCoro::Task<HttpAnswer> HttpExchange::post(QNetworkRequest request, std::optional<QByteArray> body)
{
    m_reply = m_network.post(request, body.value_or(QByteArray()));
    m_reply->setReadBufferSize(readPieceBytes);
    // This handler and the next check the phase, so a signal that comes late cannot move the
    // exchange back to an earlier one.
    connect(m_reply, &QNetworkReply::encrypted, this, [this] {
        if (m_phase == Phase::Connecting)
            enter(Phase::Sending);
    });
    connect(m_reply, &QNetworkReply::requestSent, this, [this] {
        if (m_phase == Phase::Connecting || m_phase == Phase::Sending)
            enter(Phase::Waiting);
    });
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &HttpExchange::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpExchange::readBody);
    connect(m_reply, &QNetworkReply::finished, this, &HttpExchange::onFinished);
    enter(Phase::Connecting);

    if (!m_ended)
        co_await m_tasks.signal(this, &HttpExchange::ended);
    co_return std::move(m_answer);
}

// Each call restarts the timer, even for the same phase, so no limit covers the whole exchange:
// connecting and sending each get the full connect limit, waiting and each arriving piece the full
// receive limit.
void HttpExchange::enter(Phase phase)
{
    m_phase = phase;
    const bool connecting = phase == Phase::Connecting || phase == Phase::Sending;
    m_timeLimit.start(Delays::scaled(connecting ? m_limits.connect : m_limits.receive));
}

void HttpExchange::onTimeLimit()
{
    // The texts name the stated limits, not the scaled time the timer ran for.
    switch (m_phase) {
    case Phase::Connecting:
        fail(TransitFailure::Kind::ConnectTimeout,
             QStringLiteral("Could not connect to the service within %1 seconds").arg(secondsText(m_limits.connect)));
        return;
    case Phase::Sending:
        fail(TransitFailure::Kind::SendTimeout,
             QStringLiteral("Could not send the request within %1 seconds").arg(secondsText(m_limits.connect)));
        return;
    case Phase::Waiting:
    case Phase::Receiving:
        fail(TransitFailure::Kind::ReceiveTimeout,
             QStringLiteral("The service did not answer within %1 seconds").arg(secondsText(m_limits.receive)));
        return;
    }
}

std::optional<int> HttpExchange::httpStatus() const
{
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? std::optional<int>(status.toInt()) : std::nullopt;
}

void HttpExchange::onMetaData()
{
    const auto status = httpStatus();
    if (!status)
        return;
    if (!isSuccess(*status)) {
        // The body of a refused request is of no use: stop here.
        fail(TransitFailure::Kind::BadStatus, QStringLiteral("The service answered with HTTP status %1").arg(*status), *status);
        return;
    }
    // Refuses early by the announced length; readBody() still counts, as an answer may come
    // without one.
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > m_limits.maxBodyBytes) {
        fail(TransitFailure::Kind::Unusable, QStringLiteral("The service's answer is larger than %1 MiB").arg(m_limits.maxBodyBytes / (1024 * 1024)));
        return;
    }
    enter(Phase::Receiving);
}

void HttpExchange::readBody()
{
    if (m_ended)
        return;
    enter(Phase::Receiving);
    while (m_reply->bytesAvailable() > 0) {
        // Read at most one byte past the bound: enough to know it was passed.
        const qint64 room = m_limits.maxBodyBytes - m_answer.body.size();
        // With a bound of 10 bytes, 8 held and 5 available, room is 2, so 3 are read and the total
        // of 11 fails.
        m_answer.body += m_reply->read(std::min(m_reply->bytesAvailable(), room + 1));
        if (m_answer.body.size() > m_limits.maxBodyBytes) {
            m_answer.body = QByteArray();
            fail(TransitFailure::Kind::Unusable, QStringLiteral("The service's answer is larger than %1 MiB").arg(m_limits.maxBodyBytes / (1024 * 1024)));
            return;
        }
    }
}

void HttpExchange::onFinished()
{
    // Bytes still buffered belong to the answer, and may yet pass the bound and end the exchange
    // here.
    readBody();
    if (m_ended)
        return;
    const auto status = httpStatus();
    // A reply with neither an error nor a status ends as a ConnectionError below, so success
    // implies a 2xx status.
    const QNetworkReply::NetworkError error = m_reply->error();
    if (status && !isSuccess(*status)) {
        fail(TransitFailure::Kind::BadStatus, QStringLiteral("The service answered with HTTP status %1").arg(*status), *status);
    } else if (error == QNetworkReply::NoError && status) {
        end();
    } else if (error == QNetworkReply::SslHandshakeFailedError) {
        // The service's certificate was refused; a re-send meets the same certificate.
        fail(TransitFailure::Kind::Unusable, m_reply->errorString());
    } else {
        fail(TransitFailure::Kind::ConnectionError, m_reply->errorString());
    }
}

// The first outcome stands: a failure reported after the end changes nothing.
void HttpExchange::fail(TransitFailure::Kind kind, const QString &message, int httpStatus)
{
    if (m_ended)
        return;
    m_answer.failure = TransitFailure{kind, message, httpStatus};
    end();
}

void HttpExchange::end()
{
    if (m_ended)
        return;
    m_ended = true;
    m_timeLimit.stop();
    if (m_reply) {
        // Disconnected first, so that the finished signal abort() causes does not come back into
        // this object.
        m_reply->disconnect(this);
        // Not from inside the reply's own signal: the network layer may still be reporting.
        QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
        // Posted after the queued abort, which therefore runs before the reply is deleted.
        m_reply->deleteLater();
    }
    // Queued: the waiting coroutine resumes from the event loop, not inside a signal of the reply.
    QMetaObject::invokeMethod(this, &HttpExchange::ended, Qt::QueuedConnection);
}
