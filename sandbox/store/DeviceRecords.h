#pragma once

#include "Database.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

/** @brief One device with its subscription time, as the service reports it ("BoundDevice"). */
struct DeviceSubscription
{
    QString recordId;
    QString uid;
    std::optional<QString> name;
    QString deviceUuid;
    std::optional<QString> accountId;
    qint64 startMs = 0;
    qint64 expiryMs = 0;
    bool own = true;  ///< its own time (trial or purchase), not time shared by its account

    /** {"id","uid","name","deviceUuid","startTime","expiryTime","subscriptionStatus"} */
    QJsonObject toJson() const;
};

/**
 * @brief Devices and their subscriptions. A device the service has never seen gets a trial the
 * first time it asks.
 */
class DeviceRecords
{
public:
    static constexpr std::chrono::milliseconds trialLength = std::chrono::hours(3 * 24);

    explicit DeviceRecords(Database &database) : m_database(database) {}

    /** The device's record, made with a fresh trial starting now if it is new; none on a database error. */
    std::optional<DeviceSubscription> findOrAdd(const QString &uid, qint64 nowMs);
    std::optional<DeviceSubscription> find(const QString &uid);
    /** The devices bound to an account, in the order they were bound. */
    QList<DeviceSubscription> boundTo(const QString &accountId);

    /** True when the device is known and its time runs past now. */
    bool hasActiveSubscription(const QString &uid, qint64 nowMs);
    /** Ends the device's time now; false when the device is unknown. */
    bool endSubscription(const QString &uid, qint64 nowMs);

private:
    Database &m_database;
};
