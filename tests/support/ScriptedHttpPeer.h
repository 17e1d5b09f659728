#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QSslConfiguration>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

/** @brief One answer the scripted peer gives to the next request. */
struct CannedAnswer
{
    enum class Kind {
        Whole,   ///< status, Content-Length and body, then the connection closes
        Raw,     ///< exactly these bytes, then the connection closes
        Never,   ///< reads the request and never answers
        Pieces,  ///< status line at once, then the body in pieces with a gap before each
        Endless, ///< status line, then body bytes without a length for as long as the client reads
    };

    Kind kind = Kind::Whole;
    int status = 200;
    QByteArray bytes;
    std::chrono::milliseconds gap{0};
    int pieces = 1;
    qint64 endlessLimit = 0; ///< the peer stops streaming here whatever happens

    static CannedAnswer json(QByteArray body, int status = 200);
    static CannedAnswer raw(QByteArray response);
    static CannedAnswer never();
    static CannedAnswer inPieces(QByteArray body, int pieces, std::chrono::milliseconds gap);
    static CannedAnswer endless(qint64 limit);
};

/** @brief One request as the peer received it. */
struct ReceivedRequest
{
    QByteArray method;
    QByteArray path;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    qint64 atMs = 0; ///< since the peer started

    /** The header's value (name without regard to case), none when absent. */
    std::optional<QByteArray> header(const QByteArray &name) const;
};

/**
 * @brief An HTTP/1.1 peer on 127.0.0.1 with a free port that answers each request with the next
 * canned answer, and records what it received. With a TLS configuration it speaks HTTPS.
 */
class ScriptedHttpPeer : public QObject
{
    Q_OBJECT

public:
    explicit ScriptedHttpPeer(std::optional<QSslConfiguration> tls = std::nullopt);
    ~ScriptedHttpPeer() override;

    /** "http://127.0.0.1:<port>/" (https with TLS). */
    QUrl baseAddress() const;
    void enqueue(const CannedAnswer &answer);
    /** Answers every request for this path so, whatever else is queued and in whatever order requests come. */
    void answerPath(const QByteArray &path, const CannedAnswer &answer);
    const QList<ReceivedRequest> &requests() const { return m_requests; }
    qint64 streamedBytes() const { return m_streamed; }

private:
    void accept();
    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const CannedAnswer &answer);
    void streamMore(QTcpSocket *socket, qint64 limit);

    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    QQueue<CannedAnswer> m_answers;
    QHash<QByteArray, CannedAnswer> m_pathAnswers;
    QList<ReceivedRequest> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QElapsedTimer m_clock;
    qint64 m_streamed = 0;
};
