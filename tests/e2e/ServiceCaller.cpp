/*
 * Builds signed JSON requests and turns the replies into Answer values. A test takes the fields
 * from common, adds to them using with, and hands the result to post; post and get both end in
 * send, which sets TLS and the time limit and waits for the reply.
 */
#include "ServiceCaller.h"

#include "Md5.h"
#include "Profile.h"
#include "support/Await.h"

#include <QCoroNetworkReply>

#include <QJsonDocument>
#include <QNetworkReply>
#include <QSslCertificate>

#include <memory>

ServiceCaller::ServiceCaller(QUrl siteRoot) : m_siteRoot(std::move(siteRoot))
{
    m_tls = QSslConfiguration::defaultConfiguration();
    // Added to the default authorities, not put in their place.
    m_tls.addCaCertificates(QSslCertificate::fromData(Profile::builtIn().trustedCaPem));
}

QJsonObject ServiceCaller::common(const QString &uid)
{
    return {
        {QStringLiteral("checkSum"), md5Hex(md5Hex(uid) + Profile::builtIn().requestSalt)},
        {QStringLiteral("uid"), uid},
        {QStringLiteral("language"), QStringLiteral("en_US")},
        {QStringLiteral("version"), 1},
    };
}

// Works on its own copy, so one common body can serve several variants; an existing key is
// replaced.
QJsonObject ServiceCaller::with(QJsonObject body, const QString &key, const QJsonValue &value)
{
    body.insert(key, value);
    return body;
}

Answer ServiceCaller::post(const QString &path, const std::optional<QJsonObject> &body, const QByteArray &token)
{
    QNetworkRequest request(m_siteRoot.resolved(QUrl(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (!token.isEmpty())
        request.setRawHeader("token", token);
    return send(request, "POST", body ? QJsonDocument(*body).toJson(QJsonDocument::Compact) : QByteArray());
}

Answer ServiceCaller::get(const QString &path)
{
    return send(QNetworkRequest(m_siteRoot.resolved(QUrl(path))), "GET", {});
}

Answer ServiceCaller::send(QNetworkRequest request, const QByteArray &verb, const QByteArray &body)
{
    request.setSslConfiguration(m_tls);
    request.setTransferTimeout(10000);
    // The coroutine refers to this function's arguments, which works because await does not return
    // before it has finished.
    return await([&]() -> QCoro::Task<Answer> {
        std::unique_ptr<QNetworkReply> reply(co_await m_network.sendCustomRequest(request, verb, body));
        Answer answer;
        answer.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
        // An HTTP error status also sets error(), so the transport's text is kept only when no
        // HTTP answer came at all, as after a refused connection or a timeout.
        if (reply->error() != QNetworkReply::NoError && answer.httpStatus == 0)
            answer.message = reply->errorString();
        // A body that is not a JSON object gives an empty one here, which leaves `code` unset and
        // `data` undefined.
        const QJsonObject envelope = QJsonDocument::fromJson(answer.body).object();
        if (envelope.value(QStringLiteral("code")).isDouble())
            answer.code = envelope.value(QStringLiteral("code")).toInt();
        answer.message += envelope.value(QStringLiteral("message")).toString();
        answer.data = envelope.value(QStringLiteral("data"));
        co_return answer;
    }());
}
