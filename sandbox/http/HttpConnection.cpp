#include "HttpConnection.h"

#include <QSslSocket>

HttpConnection::HttpConnection(QSslSocket *socket, Handler handler, HttpRequestParser::Limits limits,
                               std::chrono::milliseconds requestTimeLimit, QObject *parent)
    : QObject(parent), m_socket(socket), m_handler(std::move(handler)), m_parser(limits)
{
    m_socket->setParent(this);
    // The socket never holds more than one incomplete request, so a flood waits in the kernel.
    m_socket->setReadBufferSize(m_parser.maxBufferedBytes() + 1);
    m_requestTimer.setSingleShot(true);
    m_requestTimer.setInterval(requestTimeLimit);
    connect(&m_requestTimer, &QTimer::timeout, this, [this] { m_socket->abort(); });
    connect(m_socket, &QSslSocket::readyRead, this, &HttpConnection::readRequests);
    connect(m_socket, &QSslSocket::bytesWritten, this, &HttpConnection::readRequests);
    connect(m_socket, &QSslSocket::disconnected, this, &HttpConnection::close);
    connect(m_socket, &QSslSocket::errorOccurred, this, [this] {
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            close();
    });
    m_requestTimer.start();
    readRequests();
}

void HttpConnection::readRequests()
{
    // Answers wait in memory only up to a bound: a peer that sends but does not read is served
    // again once it has taken its answers.
    constexpr qint64 maxUnsentBytes = 1024 * 1024;
    while (!m_closing && m_socket->bytesToWrite() <= maxUnsentBytes) {
        switch (m_parser.next()) {
        case HttpRequestParser::State::NeedMore:
            // More bytes are taken only when the parser needs them, so it never holds more than
            // one request and one read.
            if (m_socket->bytesAvailable() == 0)
                return;
            m_parser.append(m_socket->read(m_parser.maxBufferedBytes()));
            break;
        case HttpRequestParser::State::Failed:
            m_closing = true;
            m_socket->write(HttpResponse::error(m_parser.failureStatus(), m_parser.failureText()).toBytes(false));
            m_socket->disconnectFromHost();
            return;
        case HttpRequestParser::State::Complete: {
            HttpRequest request = m_parser.request();
            request.client = m_socket->peerAddress();
            m_socket->write(m_handler(request).toBytes(request.keepAlive));
            if (!request.keepAlive) {
                m_closing = true;
                m_socket->disconnectFromHost();
                return;
            }
            m_requestTimer.start();
            break;
        }
        }
    }
}

void HttpConnection::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_requestTimer.stop();
    Q_EMIT closed();
    deleteLater();
}
