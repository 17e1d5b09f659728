#pragma once

#include "TransitFailure.h"
#include "TaskScope.h"

#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

/** @brief The time and size bounds of one HTTP exchange, as stated (before `Delays::scaled`). */
struct HttpLimits
{
    std::chrono::milliseconds connect{6000};
    std::chrono::milliseconds receive{6000};
    qint64 maxBodyBytes = 8 * 1024 * 1024;
};

/** @brief The end of one HTTP exchange: a 2xx answer's body, or the failure in transit. */
struct HttpAnswer
{
    std::optional<TransitFailure> failure;
    QByteArray body;
};

/**
 * @brief Sends one POST and watches it: the connect and receive time limits, the answer's
 * status, and the body's size while it arrives.
 *
 * The receive limit applies until the answer begins and again between pieces of its body. The
 * body is read as it arrives and the exchange stops as soon as it passes the size bound, so a
 * peer can make the client hold no more than that.
 */
class HttpExchange : public QObject
{
    Q_OBJECT

public:
    HttpExchange(QNetworkAccessManager &network, HttpLimits limits);
    ~HttpExchange() override;

    /** Sends the request once; gives the answer when the exchange has ended. */
    QCoro::Task<HttpAnswer> post(QNetworkRequest request, std::optional<QByteArray> body);

Q_SIGNALS:
    void ended();

private:
    enum class Phase { Connecting, Sending, Waiting, Receiving };

    void enter(Phase phase);
    void onMetaData();
    void readBody();
    void onFinished();
    void onTimeLimit();
    void fail(TransitFailure::Kind kind, const QString &message, int httpStatus = 0);
    void end();
    std::optional<int> httpStatus() const;

    QNetworkAccessManager &m_network;
    HttpLimits m_limits;
    QPointer<QNetworkReply> m_reply;
    QTimer m_timeLimit;
    Phase m_phase = Phase::Connecting;
    HttpAnswer m_answer;
    bool m_ended = false;
    TaskScope m_tasks;
};
