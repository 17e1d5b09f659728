/*
 * Keeps accounts in the database and shares subscription time between an account and its devices.
 * bind compares the time left on both sides and copies the later expiry to the other;
 * releaseDevices undoes the tie and cuts off time a device only borrowed. The own column is set to
 * 0 once a device runs on an account's time. Binding, unbinding and removal each run in one
 * transaction, committed as the last step, and releaseDevices relies on its caller for that.
 */
#include "AccountRecords.h"

#include <QUuid>

#include <algorithm>

namespace {
// readAccount picks values by position, so the column order here must match it; the trailing space
// separates the WHERE that callers add.
const QString selectAccount = QStringLiteral("SELECT id, email, name, expiry_ms FROM accounts ");

std::optional<Account> readAccount(std::optional<QSqlQuery> row)
{
    if (!row || !row->next())
        return std::nullopt;
    return Account{row->value(0).toString(), row->value(1).toString(), row->value(2).toString(), row->value(3).toLongLong()};
}
} // namespace

std::optional<Account> AccountRecords::findByEmail(const QString &email)
{
    return readAccount(m_database.select(selectAccount + QStringLiteral("WHERE email = ?"), {email}));
}

std::optional<Account> AccountRecords::findById(const QString &id)
{
    return readAccount(m_database.select(selectAccount + QStringLiteral("WHERE id = ?"), {id}));
}

std::optional<Account> AccountRecords::findOrAdd(const QString &email, qint64 nowMs)
{
    if (auto known = findByEmail(email))
        return known;
    const QString name = email.section(QLatin1Char('@'), 0, 0);
    // A row that conflicts with an existing one is skipped without an error, so the read below
    // returns the row that is already there.
    const bool added = m_database.run(
        QStringLiteral("INSERT OR IGNORE INTO accounts (id, email, name, expiry_ms, created_ms) VALUES (?, ?, ?, 0, ?)"),
        {QUuid::createUuid().toString(QUuid::WithoutBraces), email, name, nowMs});
    return added ? findByEmail(email) : std::nullopt;
}

std::optional<TimeShared> AccountRecords::bind(const QString &accountId, const QString &uid, const QString &deviceName, qint64 nowMs)
{
    Transaction transaction(m_database);
    if (!transaction.ok())
        return std::nullopt;
    auto device = m_database.select(
        QStringLiteral("SELECT d.account_id, s.expiry_ms, s.own FROM devices d JOIN subscriptions s ON s.uid = d.uid WHERE d.uid = ?"), {uid});
    const auto account = findById(accountId);
    if (!device || !device->next() || !account)
        return std::nullopt;
    const QString boundTo = device->value(0).toString();
    qint64 deviceExpiry = device->value(1).toLongLong();
    const bool own = device->value(2).toBool();
    // Closes the read query before the updates and the commit.
    device.reset();

    if (!m_database.run(QStringLiteral("UPDATE devices SET name = ? WHERE uid = ?"), {deviceName, uid}))
        return std::nullopt;
    // Binding again to the same account only renames the device.
    if (boundTo == accountId)
        return transaction.commit() ? std::optional(TimeShared::Nothing) : std::nullopt;

    // Time shared by a previous account stays with that account.
    if (!boundTo.isEmpty() && !own) {
        if (!releaseDevices(boundTo, uid, nowMs))
            return std::nullopt;
        // The borrowed time counts as used up: with now 1000 and expiry 5000, the device comes to
        // the new account with nothing left.
        deviceExpiry = std::min(deviceExpiry, nowMs);
    }
    if (!m_database.run(QStringLiteral("UPDATE devices SET account_id = ?, bound_ms = ? WHERE uid = ?"), {accountId, nowMs, uid}))
        return std::nullopt;

    // With now 1000, a device expiry of 4000 and an account expiry of 0, 3000 beats 0 and the
    // account gets 4000. With an account expiry of 9000, 8000 beats 3000 and the device gets 9000
    // with own = 0. Equal remainders, such as two expired sides, change nothing.
    const qint64 deviceLeft = std::max<qint64>(0, deviceExpiry - nowMs);
    const qint64 accountLeft = std::max<qint64>(0, account->expiryMs - nowMs);
    TimeShared shared = TimeShared::Nothing;
    bool written = true;
    if (deviceLeft > accountLeft) {
        shared = TimeShared::DeviceToAccount;
        // The account's other devices on shared time follow the new expiry; those with their own
        // time keep it.
        written = m_database.run(QStringLiteral("UPDATE accounts SET expiry_ms = ? WHERE id = ?"), {deviceExpiry, accountId})
               && m_database.run(QStringLiteral("UPDATE subscriptions SET expiry_ms = ? WHERE own = 0 AND uid IN "
                                                "(SELECT uid FROM devices WHERE account_id = ?)"),
                                 {deviceExpiry, accountId});
    } else if (accountLeft > deviceLeft) {
        shared = TimeShared::AccountToDevice;
        written = m_database.run(QStringLiteral("UPDATE subscriptions SET start_ms = ?, expiry_ms = ?, own = 0 WHERE uid = ?"),
                                 {nowMs, account->expiryMs, uid});
    }
    return written && transaction.commit() ? std::optional(shared) : std::nullopt;
}

bool AccountRecords::releaseDevices(const QString &accountId, const QString &onlyUid, qint64 nowMs)
{
    // A device that only had the account's time has none left once it leaves the account.
    const QString scope = onlyUid.isEmpty() ? QStringLiteral("account_id = ?") : QStringLiteral("account_id = ? AND uid = ?");
    QVariantList values{accountId};
    if (!onlyUid.isEmpty())
        values.append(onlyUid);
    // The subscriptions go first because the subquery finds them by account_id, which the second
    // update clears. MIN leaves an expiry that is already past as it was.
    return m_database.run(QStringLiteral("UPDATE subscriptions SET expiry_ms = MIN(expiry_ms, ?) WHERE own = 0 AND uid IN "
                                         "(SELECT uid FROM devices WHERE ") + scope + QStringLiteral(")"),
                          QVariantList{nowMs} + values)
        && m_database.run(QStringLiteral("UPDATE devices SET account_id = NULL, bound_ms = NULL WHERE ") + scope, values);
}

bool AccountRecords::unbind(const QString &accountId, const QString &uid, qint64 nowMs)
{
    Transaction transaction(m_database);
    auto bound = m_database.select(QStringLiteral("SELECT 1 FROM devices WHERE uid = ? AND account_id = ?"), {uid, accountId});
    const bool isBound = bound && bound->next();
    bound.reset();
    if (!transaction.ok() || !isBound)
        return false;
    return releaseDevices(accountId, uid, nowMs) && transaction.commit();
}

bool AccountRecords::remove(const Account &account, qint64 nowMs)
{
    Transaction transaction(m_database);
    // Devices are released before the account row goes, and a failing step skips the rest and the
    // commit.
    return transaction.ok()
        && releaseDevices(account.id, QString(), nowMs)
        && m_database.run(QStringLiteral("DELETE FROM sign_in_codes WHERE email = ?"), {account.email})
        && m_database.run(QStringLiteral("DELETE FROM accounts WHERE id = ?"), {account.id})
        && transaction.commit();
}
