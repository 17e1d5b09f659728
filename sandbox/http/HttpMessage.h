#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>

/** @brief One HTTP request as the sandbox's parser hands it on: bounded, header names in lower case. */
struct HttpRequest
{
    QByteArray method;
    QByteArray path;     ///< the target without its query part
    bool keepAlive = true;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QHostAddress client; ///< the address the request came from

    /** The value of the first header of that name (given in lower case), or a null array. */
    QByteArray header(const QByteArray &lowerCaseName) const;
};

/** @brief One HTTP answer; `toBytes` adds the length and connection headers. */
struct HttpResponse
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> extraHeaders;

    static HttpResponse json(const QByteArray &body);
    static HttpResponse html(const QByteArray &body);
    /** A short plain-text answer for a status outside 2xx. */
    static HttpResponse error(int status, const QByteArray &text);

    QByteArray toBytes(bool keepAlive) const;
};
