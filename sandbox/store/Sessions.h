#pragma once

#include "Database.h"

#include <QString>

#include <chrono>
#include <optional>

/**
 * @brief Sign-in sessions. A token is 32 random bytes (base64url, 43 characters); only its
 * SHA-256 digest is stored, and no token is ever written to the console. A session belongs to
 * the device that signed in (its uid) and ends after `lifetime`.
 */
class Sessions
{
public:
    static constexpr std::chrono::milliseconds lifetime = std::chrono::hours(24 * 30);

    explicit Sessions(Database &database) : m_database(database) {}

    /** Starts a session for the account on that device; gives the token, or none on a database error. */
    std::optional<QString> start(const QString &accountId, const QString &uid, qint64 nowMs);
    /**
     * The account a token signs in when it is presented by the device that signed in; none for
     * an empty, unknown or expired token (an expired one is deleted) or another device.
     */
    std::optional<QString> accountFor(const QByteArray &token, const QString &uid, qint64 nowMs);
    void end(const QByteArray &token);
    /** Ends the device's sessions on the account, except the one of `keptToken`. */
    bool endForDevice(const QString &accountId, const QString &uid, const QByteArray &keptToken);

private:
    static QString digest(const QByteArray &token);

    Database &m_database;
};
