/*
 * Reads and writes devices together with their subscription times. The reads that give whole
 * records share one joined select and one row reader, so both must agree on the column order. A
 * new device and its trial are written in one transaction, then read back, so callers get what the
 * database holds.
 */
#include "DeviceRecords.h"

#include <QJsonValue>
#include <QUuid>

namespace {
// The inner join hides a device that has no subscription row, which is why findOrAdd() must insert
// both.
const QString selectDevice = QStringLiteral(
    "SELECT d.record_id, d.uid, d.name, d.device_uuid, d.account_id, s.start_ms, s.expiry_ms, s.own "
    "FROM devices d JOIN subscriptions s ON s.uid = d.uid ");

DeviceSubscription readDevice(const QSqlQuery &row)
{
    DeviceSubscription device;
    device.recordId = row.value(0).toString();
    device.uid = row.value(1).toString();
    if (!row.value(2).isNull())
        device.name = row.value(2).toString();
    device.deviceUuid = row.value(3).toString();
    if (!row.value(4).isNull())
        device.accountId = row.value(4).toString();
    device.startMs = row.value(5).toLongLong();
    device.expiryMs = row.value(6).toLongLong();
    device.own = row.value(7).toBool();
    return device;
}

QString newIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
} // namespace

// "subscriptionStatus" carries the own flag, not whether time is left, and a missing name becomes
// JSON null.
QJsonObject DeviceSubscription::toJson() const
{
    return {
        {QStringLiteral("id"), recordId},
        {QStringLiteral("uid"), uid},
        {QStringLiteral("name"), name ? QJsonValue(*name) : QJsonValue()},
        {QStringLiteral("deviceUuid"), deviceUuid},
        {QStringLiteral("startTime"), startMs},
        {QStringLiteral("expiryTime"), expiryMs},
        {QStringLiteral("subscriptionStatus"), own},
    };
}

std::optional<DeviceSubscription> DeviceRecords::find(const QString &uid)
{
    auto row = m_database.select(selectDevice + QStringLiteral("WHERE d.uid = ?"), {uid});
    if (!row || !row->next())
        return std::nullopt;
    return readDevice(*row);
}

// For a device not yet known this opens a transaction, and SQLite does not nest them, so the
// caller must not hold one.
std::optional<DeviceSubscription> DeviceRecords::findOrAdd(const QString &uid, qint64 nowMs)
{
    if (auto known = find(uid))
        return known;
    Transaction transaction(m_database);
    // INSERT OR IGNORE: another request may have added the device in the meantime.
    const bool added = transaction.ok()
        && m_database.run(QStringLiteral("INSERT OR IGNORE INTO devices (uid, record_id, device_uuid, first_seen_ms) VALUES (?, ?, ?, ?)"),
                          {uid, newIdentifier(), newIdentifier(), nowMs})
        && m_database.run(QStringLiteral("INSERT OR IGNORE INTO subscriptions (uid, start_ms, expiry_ms, own) VALUES (?, ?, ?, 1)"),
                          {uid, nowMs, nowMs + qint64(trialLength.count())})
        && transaction.commit();
    // Reading again matters when an insert was ignored: the stored row then has the other
    // request's identifiers, not those made here.
    return added ? find(uid) : std::nullopt;
}

QList<DeviceSubscription> DeviceRecords::boundTo(const QString &accountId)
{
    QList<DeviceSubscription> devices;
    auto rows = m_database.select(selectDevice + QStringLiteral("WHERE d.account_id = ? ORDER BY d.bound_ms, d.uid"), {accountId});
    while (rows && rows->next())
        devices.append(readDevice(*rows));
    return devices;
}

// Time ending exactly at nowMs counts as over, and a database error also gives false.
bool DeviceRecords::hasActiveSubscription(const QString &uid, qint64 nowMs)
{
    auto row = m_database.select(QStringLiteral("SELECT expiry_ms FROM subscriptions WHERE uid = ?"), {uid});
    return row && row->next() && row->value(0).toLongLong() > nowMs;
}

// MIN keeps an earlier expiry: with 500 stored and nowMs 900 it stays 500. The row still counts as
// changed, so an expired device gives true.
bool DeviceRecords::endSubscription(const QString &uid, qint64 nowMs)
{
    return m_database.change(QStringLiteral("UPDATE subscriptions SET expiry_ms = MIN(expiry_ms, ?) WHERE uid = ?"), {nowMs, uid}) > 0;
}
