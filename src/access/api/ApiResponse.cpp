#include "ApiResponse.h"

#include "JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>

bool ApiResponse::isEnvelope(const QJsonValue &body)
{
    return body.isObject() && body.toObject().contains(QStringLiteral("code"));
}

Outcome<ApiResponse> ApiResponse::fromJson(const QJsonObject &body)
{
    JsonReader reader(body, QStringLiteral("ApiResponse"));
    ApiResponse response;
    response.code = reader.requiredNumber(QStringLiteral("code"));
    // The code decides what the answer means; a message that is no text counts as none, so that
    // a refusal (a 401 above all) still takes effect.
    response.message = body.value(QStringLiteral("message")).toString();
    response.data = body.value(QStringLiteral("data"));
    if (!reader.ok())
        return Outcome<ApiResponse>::failure(reader.error());
    return response;
}

Outcome<QJsonValue> ApiResponse::decodeBody(const QByteArray &body)
{
    // QJsonDocument reads only objects and arrays at the top: wrapped in an array, any value reads.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error != QJsonParseError::NoError)
        return Outcome<QJsonValue>::failure(QStringLiteral("The service's answer is not JSON (%1)").arg(error.errorString()));
    if (document.array().size() != 1)
        return Outcome<QJsonValue>::failure(QStringLiteral("The service's answer is not one JSON value"));
    return document.array().first();
}
