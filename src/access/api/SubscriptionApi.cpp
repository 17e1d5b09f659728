/*
 * Makes two signed requests through the client, giving it the path, the headers, the body writer
 * and the converter for the object payload.
 */
#include "SubscriptionApi.h"

#include "ApiClient.h"

SubscriptionApi::SubscriptionApi(ApiClient &client) : m_client(client) {}

QCoro::Task<Outcome<BoundDevice>> SubscriptionApi::getSubInfo()
{
    return m_client.postSigned(QStringLiteral("/v2/subscription/getSubInfo"), {}, &CommonParams::toJson,
                               PayloadKind::Object, &BoundDevice::fromJson);
}

QCoro::Task<Outcome<SubConfig>> SubscriptionApi::getConfig()
{
    // The body is the common fields alone, as in getSubInfo; this request also carries
    // cacheControlHeaders.
    return m_client.postSigned(QStringLiteral("/v2/subscription/getConfig"), cacheControlHeaders, &CommonParams::toJson,
                               PayloadKind::Object, &SubConfig::fromJson);
}
