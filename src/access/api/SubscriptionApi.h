#pragma once

#include "BoundDevice.h"
#include "CommonParams.h"
#include "SubConfig.h"
#include "core/Outcome.h"

#include <QCoro/QCoroTask>

class ApiClient;

/** @brief This device's subscription information and the service's feature configuration. */
class SubscriptionApi
{
public:
    explicit SubscriptionApi(ApiClient &client);

    QCoro::Task<Outcome<BoundDevice>> getSubInfo(CommonParams params);
    QCoro::Task<Outcome<SubConfig>> getConfig(CommonParams params);

private:
    ApiClient &m_client;
};
