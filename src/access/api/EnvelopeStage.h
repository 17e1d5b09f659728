#pragma once

#include "ApiResult.h"

#include <QJsonValue>

#include <functional>

struct TransitFailure;

/**
 * @brief Third stage of the pipeline: unwraps the service's answer envelope (`ApiResponse`) and
 * turns every failure in transit into an `ApiError` with the code 200.
 */
class EnvelopeStage
{
public:
    /** `onSignInRejected` runs when the service answers with the code 401, before the call fails. */
    explicit EnvelopeStage(std::function<void()> onSignInRejected);

    /**
     * The answer hook, for a 2xx answer's decoded body: the payload of an envelope with the code
     * 0, the service's refusal for any other code, or the body itself when it is no envelope.
     * A refusal goes straight to the caller and is never sent again.
     */
    ApiResult onAnswer(const QJsonValue &body) const;
    /** The failure hook: the failure as an `ApiError` with the code 200. */
    ApiError onFailure(const TransitFailure &failure) const;

private:
    std::function<void()> m_onSignInRejected;
};
