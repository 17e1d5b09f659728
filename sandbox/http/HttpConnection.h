#pragma once

#include "HttpRequestParser.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class QSslSocket;

/**
 * @brief Serves HTTP requests on one encrypted connection, one after the other.
 *
 * Each request must arrive whole within the time limit, counted from the connection's start or
 * from the previous answer; a slow or silent peer is cut off. The connection deletes itself when
 * it closes.
 */
class HttpConnection : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    HttpConnection(QSslSocket *socket, Handler handler, HttpRequestParser::Limits limits,
                   std::chrono::milliseconds requestTimeLimit, QObject *parent);

Q_SIGNALS:
    void closed();

private:
    void readRequests();
    void close();

    QSslSocket *m_socket;
    Handler m_handler;
    HttpRequestParser m_parser;
    QTimer m_requestTimer;
    bool m_closing = false;  ///< the last answer is out; nothing more is read
    bool m_closed = false;
};
