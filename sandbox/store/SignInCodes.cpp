/*
 * Makes sign-in codes, writes them to the outbox and checks what users type. A wrong try is
 * counted twice: on the pending code, whose count starts again with a new code, and in a table of
 * wrong tries that outlives the code. Checking drops old wrong tries, applies the hourly limits,
 * and only then looks at the code.
 */
#include "SignInCodes.h"

#include "OwnerOnlyFile.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>

Outcome<QString> SignInCodes::issue(const QString &email, qint64 nowMs)
{
    // The number lies in 0 to 999999 and is padded with zeros, so 42 becomes "000042".
    const QString code = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'));
    const bool stored = m_database.run(
        QStringLiteral("INSERT OR REPLACE INTO sign_in_codes (email, code, expires_ms, failed_tries) VALUES (?, ?, ?, 0)"),
        {email, code, nowMs + qint64(lifetime.count())});
    if (!stored)
        return Outcome<QString>::failure(QStringLiteral("the database failed"));
    // The code is stored before it is written out, so it stays pending even when the outbox fails
    // and the caller gets a failure.
    if (const auto mailed = appendToOutbox(email, code, nowMs); !mailed)
        return Outcome<QString>::failure(mailed.error());
    return code;
}

Outcome<void> SignInCodes::appendToOutbox(const QString &email, const QString &code, qint64 nowMs)
{
    QFile outbox(m_outboxPath);
    const QString time = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).toString(Qt::ISODateWithMs);
    const QByteArray line = (time + QLatin1Char('\t') + email + QLatin1Char('\t') + code + QLatin1Char('\n')).toUtf8();
    // Flushing here brings out a write error that buffering would otherwise hide until the file
    // closes.
    if (!openOwnerOnly(outbox, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text) || outbox.write(line) != line.size()
        || !outbox.flush())
        return Outcome<void>::failure(QStringLiteral("cannot write the outbox %1: %2").arg(m_outboxPath, outbox.errorString()));
    return {};
}

// The transaction takes the write lock at the start, so two checks at once cannot both read the
// same counts and slip past a limit. A return without a commit rolls back.
SignInCodes::Check SignInCodes::check(const QString &email, const QString &client, const QString &code, qint64 nowMs)
{
    Transaction transaction(m_database);
    const qint64 windowStart = nowMs - qint64(triesWindow.count());
    if (!transaction.ok() || !m_database.run(QStringLiteral("DELETE FROM wrong_sign_in_codes WHERE email = ? AND at_ms <= ?"), {email, windowStart}))
        return {Check::StoreFailed};
    // The comparison yields 1 or 0, so its sum counts this client's rows. Over no rows SUM is
    // null, hence the COALESCE. Older rows were just deleted, so no time condition is needed.
    auto failures = m_database.select(
        QStringLiteral("SELECT COUNT(*), COALESCE(SUM(client = ?), 0) FROM wrong_sign_in_codes WHERE email = ?"), {client, email});
    if (!failures || !failures->next())
        return {Check::StoreFailed};
    const int recentFailures = failures->value(0).toInt();
    const int recentFromClient = failures->value(1).toInt();
    failures.reset();
    if (recentFailures >= maxWrongTriesPerHour || recentFromClient >= maxWrongTriesPerClientHour) {
        // Committing keeps the removal of old wrong tries, though the code is not looked at.
        transaction.commit();
        return {Check::TooManyTries};
    }

    auto row = m_database.select(QStringLiteral("SELECT code, expires_ms, failed_tries FROM sign_in_codes WHERE email = ?"), {email});
    if (!row)
        return {Check::StoreFailed};
    if (!row->next())
        return {Check::NoCode};
    const QString expected = row->value(0).toString();
    const qint64 expiresMs = row->value(1).toLongLong();
    const int failedTries = row->value(2).toInt();
    row.reset();

    if (expiresMs <= nowMs || failedTries >= maxTries) {
        m_database.run(QStringLiteral("DELETE FROM sign_in_codes WHERE email = ?"), {email});
        transaction.commit();
        return {Check::NoCode};
    }
    if (code == expected) {
        const bool used = m_database.run(QStringLiteral("DELETE FROM sign_in_codes WHERE email = ?"), {email}) && transaction.commit();
        return {used ? Check::Accepted : Check::StoreFailed};
    }
    const bool counted = m_database.run(QStringLiteral("UPDATE sign_in_codes SET failed_tries = failed_tries + 1 WHERE email = ?"), {email})
                         && m_database.run(QStringLiteral("INSERT INTO wrong_sign_in_codes (email, client, at_ms) VALUES (?, ?, ?)"),
                                           {email, client, nowMs})
                         && transaction.commit();
    // The tightest limit decides. With 1 failed try on the code, 8 from this client and 12 in all,
    // the minimum of 4, 2 and 18 is 2. The counts were read before this try, so 1 is left.
    const int triesLeft = std::min({maxTries - failedTries, maxWrongTriesPerClientHour - recentFromClient, maxWrongTriesPerHour - recentFailures});
    return {counted ? Check::Wrong : Check::StoreFailed, triesLeft - 1};
}
