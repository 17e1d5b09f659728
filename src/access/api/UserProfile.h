#pragma once

#include "BoundDevice.h"

#include <QList>

/** @brief The signed-in account. */
struct UserProfile
{
    QString id;                  ///< the account's identifier at the service
    std::optional<QString> email;
    std::optional<QString> name;
    bool subStatus = false;      ///< the account holds an active subscription
    qint64 expiryTime = 0;       ///< end of the account's subscription, ms since 1970
    /** The devices bound to the account in the service's order; none when the answer had no list. */
    std::optional<QList<BoundDevice>> subscriptionList;

    static Outcome<UserProfile> fromJson(const QJsonValue &json);
    /** {"id","email","name","subStatus","expiryTime","subscriptionList"}, absent as null. */
    OrderedJsonObject toJson() const;
    /** "UserProfile{id: …, …, subscriptionList: [BoundDevice{…}, …]}" */
    QString toString() const;
};
