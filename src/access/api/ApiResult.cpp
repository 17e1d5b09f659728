/*
 * Builds a success or either kind of failure and picks the text shown for it.
 */
#include "ApiResult.h"

ApiResult::ApiResult(QJsonValue payload) : m_payload(std::move(payload)) {}

ApiResult::ApiResult(ApiError error) : m_error(std::move(error)) {}

// The text must not be empty, or ok() would report a success.
ApiResult ApiResult::decodingFailure(QString text)
{
    ApiResult result;
    result.m_decodingError = std::move(text);
    return result;
}

QString ApiResult::errorText() const
{
    return m_error ? m_error->text() : m_decodingError;
}
