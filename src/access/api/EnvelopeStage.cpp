/*
 * Sorts what an exchange gave into a payload or an ApiError: decoded bodies enter through
 * onAnswer, failures in transit through onFailure, and only a refusal with the code 401 runs the
 * stored callback.
 */
#include "EnvelopeStage.h"

#include "ApiResponse.h"
#include "TransitFailure.h"

EnvelopeStage::EnvelopeStage(std::function<void()> onSignInRejected)
    : m_onSignInRejected(std::move(onSignInRejected))
{
}

ApiResult EnvelopeStage::onAnswer(const QJsonValue &body) const
{
    if (!ApiResponse::isEnvelope(body))
        return ApiResult(body);
    const auto response = ApiResponse::fromJson(body.toObject());
    if (!response)
        return ApiResult(ApiError{ApiError::transitCode, QStringLiteral("The service's answer is malformed (%1)").arg(response.error())});
    // An envelope without "data" still passes here, with an undefined payload that ApiClient::post
    // then refuses.
    if (response->code == 0)
        return ApiResult(response->data);
    if (response->code == 401)
        m_onSignInRejected();
    return ApiResult(ApiError{response->code, response->message});
}

ApiError EnvelopeStage::onFailure(const TransitFailure &failure) const
{
    return ApiError{ApiError::transitCode, failure.message};
}
