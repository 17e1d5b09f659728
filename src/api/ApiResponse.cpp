/*
 * Recognises a response envelope by its "code" key and reads it.
 */
#include "ApiResponse.h"

#include "core/JsonReader.h"

bool ApiResponse::isEnvelope(const QJsonValue &body)
{
    return body.isObject() && body.toObject().contains(QStringLiteral("code"));
}

Outcome<ApiResponse> ApiResponse::fromJson(const QJsonObject &body)
{
    JsonReader reader(body, QStringLiteral("ApiResponse"));
    ApiResponse response;
    response.code = reader.requiredNumber(QStringLiteral("code"));
    response.message = reader.optionalText(QStringLiteral("message")).value_or(QString());
    // Taken over unchecked, and undefined when absent; a missing message, by contrast, becomes an
    // empty string.
    response.data = body.value(QStringLiteral("data"));
    if (!reader.ok())
        return Outcome<ApiResponse>::failure(reader.error());
    return response;
}
