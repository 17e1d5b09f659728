#pragma once

#include "Outcome.h"

#include "HttpConnection.h"

#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>
#include <QSslServer>

/**
 * @brief An HTTPS listener that hands every request to one handler, with bounded connections,
 * request sizes and waiting times.
 */
class HttpsServer : public QObject
{
    Q_OBJECT
public:
    struct Limits
    {
        HttpRequestParser::Limits request;
        int connections = 64;
        std::chrono::milliseconds handshakeTimeLimit{5000};
        std::chrono::milliseconds requestTimeLimit{15000};
    };

    HttpsServer(const QSslConfiguration &tls, HttpConnection::Handler handler, Limits limits, QObject *parent = nullptr);

    /** Starts listening; on failure gives the reason in `error`. Port 0 picks a free port. */
    Outcome<void> listen(const QHostAddress &address, quint16 port);
    quint16 port() const { return m_server.serverPort(); }

private:
    void acceptConnections();

    QSslServer m_server;
    HttpConnection::Handler m_handler;
    Limits m_limits;
    int m_openConnections = 0;
};
