#pragma once

#include "Database.h"

#include <QString>

#include <optional>

/** @brief One account at the service. */
struct Account
{
    QString id;
    QString email;
    QString name;
    qint64 expiryMs = 0;  ///< end of the account's own time, which it shares with its devices
};

/** @brief How time moved when a device was bound to an account ("bindStatus"). */
enum class TimeShared {
    Nothing = 0,            ///< neither had more time left than the other, or it was bound already
    DeviceToAccount = 1,    ///< the device had more time left; the account now has it too
    AccountToDevice = 2,    ///< the account had more time left; the device now uses it
};

/**
 * @brief Accounts and the binding of devices to them, with the time they share.
 *
 * A device bound to an account that had more time than the device switches to the account's
 * time; a device with more time lifts the account (and every device using the account's time)
 * to its own expiry. Unbinding, or deleting the account, ends time the device only had through
 * the account.
 */
class AccountRecords
{
public:
    explicit AccountRecords(Database &database) : m_database(database) {}

    std::optional<Account> findByEmail(const QString &email);
    std::optional<Account> findById(const QString &id);
    /** The account of that address, made (with no time) when there is none; none on a database error. */
    std::optional<Account> findOrAdd(const QString &email, qint64 nowMs);

    /** Binds the known device to the account and shares time; none on a database error. */
    std::optional<TimeShared> bind(const QString &accountId, const QString &uid, const QString &deviceName, qint64 nowMs);
    /** Unbinds the device if it is bound to that account; false otherwise. */
    bool unbind(const QString &accountId, const QString &uid, qint64 nowMs);
    /** Removes the account, its sessions and pending sign-in code, and unbinds its devices. */
    bool remove(const Account &account, qint64 nowMs);

private:
    bool releaseDevices(const QString &accountId, const QString &onlyUid, qint64 nowMs);

    Database &m_database;
};
