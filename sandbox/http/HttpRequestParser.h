#pragma once

#include "HttpMessage.h"

#include <QByteArray>

/**
 * @brief Takes whole HTTP/1.x requests out of the bytes a peer sent, within fixed limits.
 *
 * Only what the service needs is understood: a request line, header lines and a body whose
 * size "Content-Length" gives. Anything else (chunked bodies, oversized heads or bodies,
 * malformed lines) is a failure with the HTTP status to answer before closing.
 */
class HttpRequestParser
{
public:
    struct Limits
    {
        qsizetype headBytes = 16 * 1024;  ///< request line and headers together
        int headerCount = 64;
        qsizetype bodyBytes = 64 * 1024;
    };

    enum class State {
        NeedMore,  ///< no whole request yet
        Complete,  ///< `request()` holds the next request; its bytes left the buffer
        Failed,    ///< the peer broke the protocol; answer `failureStatus()` and close
    };

    explicit HttpRequestParser(Limits limits);

    void append(const QByteArray &bytes);
    /** Tries to take the next request from what was appended so far. */
    State next();

    const HttpRequest &request() const { return m_request; }
    int failureStatus() const { return m_failureStatus; }
    QByteArray failureText() const { return m_failureText; }
    /** The most bytes that can be buffered while a request is still incomplete. */
    qsizetype maxBufferedBytes() const { return m_limits.headBytes + m_limits.bodyBytes; }

private:
    State fail(int status, QByteArray text);
    bool parseHead(const QByteArray &head);

    Limits m_limits;
    QByteArray m_buffer;
    HttpRequest m_request;
    qsizetype m_headLength = -1;  ///< length of the current head including its blank line, once known
    qsizetype m_bodyLength = 0;
    int m_failureStatus = 0;
    QByteArray m_failureText;
};
