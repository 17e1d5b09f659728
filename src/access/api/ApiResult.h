#pragma once

#include "ApiError.h"
#include "Outcome.h"

#include <QJsonValue>

#include <optional>

/**
 * @brief What a service call gives: the answer's payload, or why it failed.
 *
 * A failure is either an `ApiError` from the pipeline or, when the payload cannot be used, the
 * decoder's text. Either way `errorText` is what the user is shown.
 */
class ApiResult
{
public:
    /** A payload; `QJsonValue::Undefined` when the answer carried none. */
    ApiResult(QJsonValue payload);
    ApiResult(ApiError error);
    static ApiResult decodingFailure(QString text);

    bool ok() const { return !m_error && m_decodingError.isEmpty(); }
    const QJsonValue &payload() const { return m_payload; }
    /** The pipeline's failure; none for a success or a decoding failure. */
    const std::optional<ApiError> &apiError() const { return m_error; }
    QString errorText() const;

    /** The failure as an `Outcome` of any value type, for the service wrappers. */
    template<typename T>
    Outcome<T> failure() const { return Outcome<T>::failure(errorText()); }

    /** The payload read by `decode` (a record's `fromJson`), or the failure. */
    template<typename T>
    Outcome<T> decoded(Outcome<T> (*decode)(const QJsonValue &)) const { return ok() ? decode(m_payload) : failure<T>(); }

private:
    ApiResult() = default;

    QJsonValue m_payload;
    std::optional<ApiError> m_error;
    QString m_decodingError;
};
