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
    std::array<quint32, 8> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray token = QByteArray(reinterpret_cast<const char *>(words.data()), sizeof(words))
                                 .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const bool stored = m_database.run(
        QStringLiteral("INSERT INTO sessions (token_sha256, account_id, uid, created_ms) VALUES (?, ?, ?, ?)"),
        {digest(token), accountId, uid, nowMs});
    return stored ? std::optional(QString::fromLatin1(token)) : std::nullopt;
}

std::optional<QString> Sessions::accountFor(const QByteArray &token)
{
    if (token.isEmpty())
        return std::nullopt;
    auto row = m_database.select(QStringLiteral("SELECT account_id FROM sessions WHERE token_sha256 = ?"), {digest(token)});
    if (!row || !row->next())
        return std::nullopt;
    return row->value(0).toString();
}

void Sessions::end(const QByteArray &token)
{
    m_database.run(QStringLiteral("DELETE FROM sessions WHERE token_sha256 = ?"), {digest(token)});
}
