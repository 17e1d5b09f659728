#pragma once

#include "Outcome.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

/** @brief The envelope in which the service answers: {"code", "message", "data"}. */
struct ApiResponse
{
    qint64 code = 0;    ///< 0 success, 401 the sign-in is no longer valid, anything else a refusal
    QString message;    ///< for the user; the empty text when absent, null or no text
    QJsonValue data;    ///< the payload; undefined when absent

    /** An answer is an envelope when it is an object with the key "code"; else it is the payload itself. */
    static bool isEnvelope(const QJsonValue &body);
    /** An answer body as one JSON value of any kind; fails when it is not exactly one JSON value. */
    static Outcome<QJsonValue> decodeBody(const QByteArray &body);
    /** Reads an envelope; fails when "code" is not a number. */
    static Outcome<ApiResponse> fromJson(const QJsonObject &body);
};
