/*
 * Answers with the calling device's record, adding the device if it is new, or with the one
 * configuration object given at construction.
 */
#include "SubscriptionEndpoints.h"

#include "Delays.h"

ServiceAnswer SubscriptionEndpoints::getSubInfo(const SignedRequest &request)
{
    const auto device = m_devices.findOrAdd(request.uid(), Clock::nowMs());
    return device ? ServiceAnswer::ok(device->toJson()) : ServiceAnswer::fault();
}

ServiceAnswer SubscriptionEndpoints::getConfig(const SignedRequest &) const
{
    return ServiceAnswer::ok(m_subConfig);
}
