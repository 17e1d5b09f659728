#pragma once

#include <chrono>
#include <optional>

struct ApiRequest;
struct TransitFailure;

/**
 * @brief First stage of the pipeline: sends a request again when it failed in transit in a way
 * that a later attempt may mend, at most twice, after one and then two seconds.
 */
class RetryStage
{
public:
    static constexpr int maxResends = 2;

    /**
     * The failure hook: when the request may be sent again, counts the re-send in the request's
     * extras and gives the wait before it; otherwise gives none and the failure is passed on.
     */
    std::optional<std::chrono::seconds> onFailure(ApiRequest &request, const TransitFailure &failure) const;
};
