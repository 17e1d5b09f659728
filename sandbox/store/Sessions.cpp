/*
 * Hands out random sign-in tokens and looks them up by their digest. The plain token leaves
 * start() once and cannot be read back, so each later call hashes what the client presents and
 * compares digests. Expiry is worked out from the creation time on lookup, which is also when an
 * expired row is deleted.
 */
#include "Sessions.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>

QString Sessions::digest(const QByteArray &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex());
}

std::optional<QString> Sessions::start(const QString &accountId, const QString &uid, qint64 nowMs)
{
    // Eight words of four bytes give the 32 random bytes, drawn from the system's generator.
    std::array<quint32, 8> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray token = QByteArray(reinterpret_cast<const char *>(words.data()), sizeof(words))
                                 .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const bool stored = m_database.run(
        QStringLiteral("INSERT INTO sessions (token_sha256, account_id, uid, created_ms) VALUES (?, ?, ?, ?)"),
        {digest(token), accountId, uid, nowMs});
    return stored ? std::optional(QString::fromLatin1(token)) : std::nullopt;
}

std::optional<QString> Sessions::accountFor(const QByteArray &token, const QString &uid, qint64 nowMs)
{
    if (token.isEmpty())
        return std::nullopt;
    auto row = m_database.select(QStringLiteral("SELECT account_id, uid, created_ms FROM sessions WHERE token_sha256 = ?"), {digest(token)});
    if (!row || !row->next())
        return std::nullopt;
    const QString accountId = row->value(0).toString();
    const bool sameDevice = row->value(1).toString() == uid;
    const bool expired = row->value(2).toLongLong() + qint64(lifetime.count()) <= nowMs;
    // The values are copied out first, so the finished query can be released before end() deletes
    // from the same table.
    row.reset();
    if (expired) {
        end(token);
        return std::nullopt;
    }
    // A token from another device is refused but its session stays, so the device that signed in
    // can go on using it.
    return sameDevice ? std::optional(accountId) : std::nullopt;
}

void Sessions::end(const QByteArray &token)
{
    m_database.run(QStringLiteral("DELETE FROM sessions WHERE token_sha256 = ?"), {digest(token)});
}

// True means the statement ran, even when there was no session to delete.
bool Sessions::endForDevice(const QString &accountId, const QString &uid, const QByteArray &keptToken)
{
    return m_database.run(QStringLiteral("DELETE FROM sessions WHERE account_id = ? AND uid = ? AND token_sha256 != ?"),
                          {accountId, uid, digest(keptToken)});
}
