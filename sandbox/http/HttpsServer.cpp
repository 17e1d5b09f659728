/*
 * Accepts TLS connections and wraps each socket it keeps in an HttpConnection that gets the shared
 * handler and request limits. A counter caps how many are open at once: accepting raises it, and
 * the connection's closed signal lowers it.
 */
#include "HttpsServer.h"

#include <QSslSocket>

HttpsServer::HttpsServer(const QSslConfiguration &tls, HttpConnection::Handler handler, Limits limits, QObject *parent)
    : QObject(parent), m_handler(std::move(handler)), m_limits(limits)
{
    m_server.setSslConfiguration(tls);
    m_server.setHandshakeTimeout(int(m_limits.handshakeTimeLimit.count()));
    connect(&m_server, &QSslServer::pendingConnectionAvailable, this, &HttpsServer::acceptConnections);
}

Outcome<void> HttpsServer::listen(const QHostAddress &address, quint16 port)
{
    if (m_server.listen(address, port))
        return {};
    return Outcome<void>::failure(m_server.errorString());
}

void HttpsServer::acceptConnections()
{
    while (m_server.hasPendingConnections()) {
        auto *socket = qobject_cast<QSslSocket *>(m_server.nextPendingConnection());
        if (!socket)
            continue;
        // With the default limit of 64, a 65th connection is aborted at once and the loop goes on
        // to the next.
        if (m_openConnections >= m_limits.connections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_openConnections;
        auto *connection = new HttpConnection(socket, m_handler, m_limits.request, m_limits.requestTimeLimit, this);
        connect(connection, &HttpConnection::closed, this, [this] { --m_openConnections; });
    }
}
