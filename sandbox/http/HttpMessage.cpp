/*
 * Holds the plain data side of HTTP: looking up a request's header, building common answers and
 * turning an answer into bytes. The factories fill status, type and body, and toBytes() adds the
 * connection's part at the moment of sending.
 */
#include "HttpMessage.h"

namespace {
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    }
    // A status without an entry still gets a phrase, so the status line keeps its three parts.
    return "Status";
}
} // namespace

QByteArray HttpRequest::header(const QByteArray &lowerCaseName) const
{
    for (const auto &[name, value] : headers) {
        if (name == lowerCaseName)
            return value;
    }
    return {};
}

HttpResponse HttpResponse::json(const QByteArray &body)
{
    return {200, "application/json", body, {}};
}

HttpResponse HttpResponse::html(const QByteArray &body)
{
    return {200, "text/html; charset=utf-8", body, {}};
}

HttpResponse HttpResponse::error(int status, const QByteArray &text)
{
    // The line end becomes part of the body, so Content-Length counts it: "Not Found" is sent as
    // 10 bytes.
    return {status, "text/plain; charset=utf-8", text + '\n', {}};
}

QByteArray HttpResponse::toBytes(bool keepAlive) const
{
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    if (!contentType.isEmpty())
        bytes += "Content-Type: " + contentType + "\r\n";
    // On a connection that stays open, this length is how the peer finds where the body ends.
    bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    bytes += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    for (const auto &[name, value] : extraHeaders)
        bytes += name + ": " + value + "\r\n";
    // The second CR LF is the blank line that ends the head, so every other header must be added
    // before it.
    bytes += "Cache-Control: no-store\r\n\r\n";
    return bytes + body;
}
