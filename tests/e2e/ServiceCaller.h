#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>

#include <optional>

/** @brief One answer of the sandbox: the HTTP status and, for "/v2/" paths, the envelope. */
struct Answer
{
    int httpStatus = 0;
    std::optional<int> code;  ///< the envelope's "code"; none when the body was no envelope
    QString message;
    QJsonValue data;
    QByteArray body;
};

/**
 * @brief Speaks to the sandbox with plain requests, as a client built with the sandbox profile
 * would: it trusts the profile's CA and signs with the profile's salt. Each call runs the event
 * loop until the answer is in (at most 10 s).
 */
class ServiceCaller
{
public:
    explicit ServiceCaller(QUrl siteRoot);

    /** The common fields of a signed request for the uid. */
    static QJsonObject common(const QString &uid);
    static QJsonObject with(QJsonObject body, const QString &key, const QJsonValue &value);

    Answer post(const QString &path, const std::optional<QJsonObject> &body, const QByteArray &token = {});
    Answer get(const QString &path);

private:
    Answer send(QNetworkRequest request, const QByteArray &verb, const QByteArray &body);

    QUrl m_siteRoot;
    QSslConfiguration m_tls;
    QNetworkAccessManager m_network;
};
