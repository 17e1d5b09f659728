#pragma once

#include "OrderedJsonObject.h"
#include "Outcome.h"

#include <QJsonValue>
#include <QString>

#include <optional>

/**
 * @brief One device bound to an account, with its subscription time; also what the
 * subscription information request answers for this device.
 */
struct BoundDevice
{
    QString id;                        ///< the record's identifier at the service
    QString uid;                       ///< the device identifier the device sends as "uid"
    std::optional<QString> name;       ///< the name sent at sign-in
    std::optional<QString> deviceUuid; ///< the service's own identifier for the device
    qint64 startTime = 0;              ///< ms since 1970
    qint64 expiryTime = 0;             ///< ms since 1970
    bool subscriptionStatus = false;   ///< true: its own subscription; false: time shared through the account

    static Outcome<BoundDevice> fromJson(const QJsonValue &json);
    /** {"id","uid","name","deviceUuid","startTime","expiryTime","subscriptionStatus"}, absent as null. */
    OrderedJsonObject toJson() const;
    /** "BoundDevice{id: …, uid: …, …}" */
    QString toString() const;
};
