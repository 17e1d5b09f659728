#pragma once

#include "api/AccountApi.h"
#include "api/ApiClient.h"
#include "api/ServerApi.h"
#include "api/SubscriptionApi.h"
#include "device/DeviceIdentifierManager.h"
#include "support/FixedDevicePlatform.h"
#include "device/SettingsStore.h"
#include "support/MemorySecureStore.h"

#include <QTemporaryDir>
#include <QUrl>

#include <optional>

/**
 * @brief One device's client pointed at a running sandbox: the real request pipeline and service
 * wrappers over in-memory stores, trusting the sandbox profile's CA.
 */
class SandboxClient
{
public:
    /** `machineId` makes the device: its identifier derives from it. A salt other than the
     *  profile's makes a client whose checksums the sandbox refuses. */
    SandboxClient(const QUrl &siteRoot, const QString &machineId, std::optional<QString> requestSalt = std::nullopt);

    /** This device's identifier ("uid"). */
    QString uid();

    QTemporaryDir dir;
    MemorySecureStore secrets;
    FixedDevicePlatform platform;
    DeviceIdentifierManager devices{secrets, platform};
    SettingsStore settings;
    int signInRejections = 0;  ///< times the pipeline met the service code 401
    ApiClient client;
    AccountApi accounts{client};
    SubscriptionApi subscriptions{client};
    ServerApi servers{client};
};
