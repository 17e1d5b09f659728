#pragma once

#include "ServiceAnswer.h"
#include "SignedRequest.h"
#include "store/DeviceRecords.h"

#include <QJsonObject>

/** @brief The device's subscription record and the service's feature configuration. */
class SubscriptionEndpoints
{
public:
    SubscriptionEndpoints(DeviceRecords &devices, QJsonObject subConfig) : m_devices(devices), m_subConfig(std::move(subConfig)) {}

    /** The calling device's "BoundDevice" record; a device seen for the first time gets a trial. */
    ServiceAnswer getSubInfo(const SignedRequest &request);
    /** The "SubConfig" record, the same for every device. */
    ServiceAnswer getConfig(const SignedRequest &request) const;

private:
    DeviceRecords &m_devices;
    QJsonObject m_subConfig;
};
