/*
 * Decides whether a failed request goes out again; the count lives in the request, so the stage
 * itself keeps no state.
 */
#include "RetryStage.h"

#include "ApiRequest.h"
#include "TransitFailure.h"

std::optional<std::chrono::seconds> RetryStage::onFailure(ApiRequest &request, const TransitFailure &failure) const
{
    const int sent = request.retryCount.value_or(0);
    // After two re-sends, 2 + 1 exceeds maxResends and the failure stands.
    if (!failure.mayResend() || sent + 1 > maxResends)
        return std::nullopt;
    request.retryCount = sent + 1;
    return std::chrono::seconds(sent + 1);
}
