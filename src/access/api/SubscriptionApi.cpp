#include "SubscriptionApi.h"

#include "ApiClient.h"

SubscriptionApi::SubscriptionApi(ApiClient &client) : m_client(client) {}

QCoro::Task<Outcome<BoundDevice>> SubscriptionApi::getSubInfo(CommonParams params)
{
    return m_client.postFor(QStringLiteral("/v2/subscription/getSubInfo"), {}, params.toJson(), PayloadKind::Object,
                            &BoundDevice::fromJson);
}

QCoro::Task<Outcome<SubConfig>> SubscriptionApi::getConfig(CommonParams params)
{
    return m_client.postFor(QStringLiteral("/v2/subscription/getConfig"), cacheControlHeaders, params.toJson(),
                            PayloadKind::Object, &SubConfig::fromJson);
}
