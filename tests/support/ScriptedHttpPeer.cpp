/*
 * Serves scripted HTTP answers on loopback, over TLS when given a configuration. Each accepted
 * socket feeds a buffer of its own until a request's head and body are complete; the request is
 * then recorded with its arrival time and matched to an answer. An answer set for the path comes
 * first, then the next one in the queue, then a 418. Everything happens on the event loop, so
 * answers must be scripted before the request is read.
 */
#include "ScriptedHttpPeer.h"

#include <QPointer>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {
constexpr qint64 streamChunk = 256 * 1024;

QByteArray statusLine(int status)
{
    return "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Scripted") + "\r\n";
}
} // namespace

CannedAnswer CannedAnswer::json(QByteArray body, int status)
{
    CannedAnswer answer;
    answer.status = status;
    answer.bytes = std::move(body);
    return answer;
}

// The bytes are sent untouched, so the caller supplies the status line and headers too, and may
// make them malformed.
CannedAnswer CannedAnswer::raw(QByteArray response)
{
    CannedAnswer answer;
    answer.kind = Kind::Raw;
    answer.bytes = std::move(response);
    return answer;
}

CannedAnswer CannedAnswer::never()
{
    CannedAnswer answer;
    answer.kind = Kind::Never;
    return answer;
}

// `pieces` must be at least 1, because answer() divides by it.
CannedAnswer CannedAnswer::inPieces(QByteArray body, int pieces, std::chrono::milliseconds gap)
{
    CannedAnswer answer;
    answer.kind = Kind::Pieces;
    answer.bytes = std::move(body);
    answer.pieces = pieces;
    answer.gap = gap;
    return answer;
}

CannedAnswer CannedAnswer::endless(qint64 limit)
{
    CannedAnswer answer;
    answer.kind = Kind::Endless;
    answer.endlessLimit = limit;
    return answer;
}

std::optional<QByteArray> ReceivedRequest::header(const QByteArray &name) const
{
    // Header names are compared without regard to case, and the first match wins when a header is
    // repeated.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

ScriptedHttpPeer::ScriptedHttpPeer(std::optional<QSslConfiguration> tls)
{
    if (tls) {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(*tls);
        m_server = std::move(server);
        m_tls = true;
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    // This signal comes when a socket has entered the pending queue. With TLS that is after the
    // handshake, later than newConnection, so accept() finds a socket ready to use.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &ScriptedHttpPeer::accept);
    // Port 0 lets the system pick a free port, which baseAddress() reads back.
    m_server->listen(QHostAddress::LocalHost, 0);
    m_clock.start();
}

ScriptedHttpPeer::~ScriptedHttpPeer() = default;

QUrl ScriptedHttpPeer::baseAddress() const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/").arg(m_tls ? "https" : "http").arg(m_server->serverPort()));
}

void ScriptedHttpPeer::enqueue(const CannedAnswer &answer)
{
    m_answers.enqueue(answer);
}

void ScriptedHttpPeer::answerPath(const QByteArray &path, const CannedAnswer &answer)
{
    m_pathAnswers.insert(path, answer);
}

void ScriptedHttpPeer::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Buffers are keyed by socket address, so a stale one could otherwise greet a new
            // socket allocated at the same place.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
        // Bytes may have arrived before readyRead was connected, so the socket is read once by
        // hand. If there are none yet, the call returns without effect.
        readFrom(socket);
    }
}

void ScriptedHttpPeer::readFrom(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    ReceivedRequest request;
    // Splitting at "\n" leaves a "\r" on the lines, which trimmed() takes off. Missing parts of
    // the request line come out empty because value() tolerates an index out of range.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = lines.at(i).left(colon).trimmed();
        const QByteArray value = lines.at(i).mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
    }
    // With the head ending at 60 and a Content-Length of 10, the request needs 60 + 4 + 10 = 74
    // bytes. Until then nothing is removed, and the head is parsed afresh when more arrives.
    if (buffer.size() < headEnd + 4 + length)
        return;
    request.body = buffer.mid(headEnd + 4, length);
    buffer.remove(0, headEnd + 4 + length);
    request.atMs = m_clock.elapsed();
    m_requests.append(request);
    // The path is matched exactly as sent, any query included. An answer found here serves every
    // such request, while a queued one is used up.
    const auto routed = m_pathAnswers.constFind(request.path);
    if (routed != m_pathAnswers.constEnd())
        answer(socket, *routed);
    else // an unscripted request gets a client error, which the pipeline never re-sends
        answer(socket, m_answers.isEmpty() ? CannedAnswer::json("unscripted", 418) : m_answers.dequeue());
}

void ScriptedHttpPeer::answer(QTcpSocket *socket, const CannedAnswer &answer)
{
    switch (answer.kind) {
    case CannedAnswer::Kind::Whole:
        socket->write(statusLine(answer.status) + "Content-Type: application/json\r\nContent-Length: "
                      + QByteArray::number(answer.bytes.size()) + "\r\nConnection: close\r\n\r\n" + answer.bytes);
        // The socket closes only after the written bytes have gone out, so the answer is not cut
        // short.
        socket->disconnectFromHost();
        return;
    case CannedAnswer::Kind::Raw:
        socket->write(answer.bytes);
        socket->disconnectFromHost();
        return;
    case CannedAnswer::Kind::Never:
        return;
    case CannedAnswer::Kind::Pieces: {
        // No Content-Length is sent, so the closing of the connection marks the end of the body.
        socket->write(statusLine(answer.status) + "Content-Type: application/json\r\nConnection: close\r\n\r\n");
        // Rounds up so that no byte is left over: 10 bytes in 4 pieces gives (10 + 3) / 4 = 3,
        // sent as 3, 3, 3 and 1.
        const qsizetype pieceSize = (answer.bytes.size() + answer.pieces - 1) / answer.pieces;
        // The client may hang up before the timers fire, and the socket is then deleted; the guard
        // turns null and the remaining pieces are skipped.
        QPointer<QTcpSocket> guard(socket);
        for (int i = 0; i < answer.pieces; ++i) {
            const QByteArray piece = answer.bytes.mid(i * pieceSize, pieceSize);
            const bool last = i == answer.pieces - 1;
            // All timers start now, at one gap, two gaps and so on, so the first piece also comes
            // one gap after the headers.
            QTimer::singleShot(answer.gap * (i + 1), this, [guard, piece, last] {
                if (!guard)
                    return;
                guard->write(piece);
                if (last)
                    guard->disconnectFromHost();
            });
        }
        return;
    }
    case CannedAnswer::Kind::Endless:
        socket->write(statusLine(200) + "Content-Type: application/json\r\nConnection: close\r\n\r\n");
        // Each batch of bytes that leaves the socket asks for more, which keeps the stream going
        // without a timer.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket, limit = answer.endlessLimit] { streamMore(socket, limit); });
        streamMore(socket, answer.endlessLimit);
        return;
    }
}

void ScriptedHttpPeer::streamMore(QTcpSocket *socket, qint64 limit)
{
    // Keep about one chunk queued: the peer writes only as fast as the client reads.
    while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < streamChunk && m_streamed < limit) {
        socket->write(QByteArray(streamChunk, ' '));
        // Counts whole chunks, so the total can pass the limit by less than one: a limit of 600000
        // stops after three chunks, at 786432.
        m_streamed += streamChunk;
    }
    if (m_streamed >= limit)
        socket->disconnectFromHost();
}
