#pragma once

#include "Outcome.h"

#include "Database.h"

#include <QString>

#include <chrono>

/**
 * @brief Six-digit sign-in codes: one pending code per e-mail address, valid for ten minutes
 * and for five wrong tries. Across all its codes an address gets at most ten wrong tries an
 * hour from one client address, and thirty from all clients together; past either, no code is
 * taken for it from that client (or from any) until the hour has passed. So asking for new
 * codes does not buy more guesses, and one client's guesses do not lock the owner out when
 * they sign in from another address. Every new code is also appended to the outbox file,
 * which stands in for the mail the service would send; the outbox is owner-only (0600).
 *
 * Outbox format: one line per code, UTF-8, fields separated by one tab:
 * the time in ISO 8601 UTC, the e-mail address, the code.
 */
class SignInCodes
{
public:
    static constexpr std::chrono::milliseconds lifetime = std::chrono::minutes(10);
    static constexpr int maxTries = 5;
    static constexpr int maxWrongTriesPerClientHour = 10; ///< for one address from one client address
    static constexpr int maxWrongTriesPerHour = 30;       ///< for one address from all clients
    static constexpr std::chrono::milliseconds triesWindow = std::chrono::hours(1);

    struct Check
    {
        enum Result {
            Accepted,    ///< the code was right; it is used up
            Wrong,       ///< a wrong code; `triesLeft` more tries remain
            NoCode,      ///< none was sent, it expired, or its tries ran out
            TooManyTries, ///< the wrong tries of the past hour (this client's or everyone's) are spent; nothing was checked
            StoreFailed, ///< the database failed
        } result;
        int triesLeft = 0;
    };

    SignInCodes(Database &database, QString outboxPath) : m_database(database), m_outboxPath(std::move(outboxPath)) {}

    /** Makes a new code for the address, replacing a pending one, and mails it to the outbox. */
    Outcome<QString> issue(const QString &email, qint64 nowMs);
    /** Checks a code typed for the address at a client address, counting a wrong try. */
    Check check(const QString &email, const QString &client, const QString &code, qint64 nowMs);

private:
    Outcome<void> appendToOutbox(const QString &email, const QString &code, qint64 nowMs);

    Database &m_database;
    QString m_outboxPath;
};
