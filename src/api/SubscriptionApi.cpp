/*
 * Posts the two subscription calls and decodes the object each returns, with failures carried in
 * the outcome.
 */
#include "SubscriptionApi.h"

#include "ApiClient.h"

SubscriptionApi::SubscriptionApi(ApiClient &client) : m_client(client) {}

QCoro::Task<Outcome<BoundDevice>> SubscriptionApi::getSubInfo(CommonParams params)
{
    const ApiResult result = co_await m_client.post(QStringLiteral("/v2/subscription/getSubInfo"), {}, params.toJson(), PayloadKind::Object);
    co_return result.decoded(&BoundDevice::fromJson);
}

QCoro::Task<Outcome<SubConfig>> SubscriptionApi::getConfig(CommonParams params)
{
    // Unlike getSubInfo, this call sends cacheControlHeaders along.
    const ApiResult result = co_await m_client.post(QStringLiteral("/v2/subscription/getConfig"), cacheControlHeaders,
                                                    params.toJson(), PayloadKind::Object);
    co_return result.decoded(&SubConfig::fromJson);
}
