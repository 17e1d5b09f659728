#pragma once

#include "BoundDevice.h"
#include "SubConfig.h"
#include "Outcome.h"

#include <QCoro/QCoroTask>

class ApiClient;

/** @brief This device's subscription information and the service's feature configuration, each signed with fresh common fields. */
class SubscriptionApi
{
public:
    explicit SubscriptionApi(ApiClient &client);

    QCoro::Task<Outcome<BoundDevice>> getSubInfo();
    QCoro::Task<Outcome<SubConfig>> getConfig();

private:
    ApiClient &m_client;
};
