#pragma once

#include "Database.h"

#include <QString>

#include <optional>

/**
 * @brief Sign-in sessions. A token is 32 random bytes (base64url, 43 characters); only its
 * SHA-256 digest is stored, and no token is ever written to the console.
 */
class Sessions
{
public:
    explicit Sessions(Database &database) : m_database(database) {}

    /** Starts a session for the account on that device; gives the token, or none on a database error. */
    std::optional<QString> start(const QString &accountId, const QString &uid, qint64 nowMs);
    /** The account a token signs in, or none for an empty or unknown token. */
    std::optional<QString> accountFor(const QByteArray &token);
    void end(const QByteArray &token);

private:
    static QString digest(const QByteArray &token);

    Database &m_database;
};
