/*
 * Parses a request body and checks its common fields in the order uid, checkSum, language,
 * version; the first failure becomes the answer. Endpoints then get their own fields from the same
 * object through text.
 */
#include "SignedRequest.h"

#include "Md5.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {
ServiceAnswer malformed(const QString &detail)
{
    return ServiceAnswer::refuse(ServiceAnswer::Malformed, QStringLiteral("The request is malformed: ") + detail);
}
} // namespace

Outcome<QString> SignedRequest::text(const QString &key, int maxLength) const
{
    const QJsonValue value = m_body.value(key);
    // The length counts UTF-16 units, so a character outside the basic plane, such as an emoji,
    // counts as two or more.
    if (!value.isString() || value.toString().isEmpty() || value.toString().size() > maxLength)
        return Outcome<QString>::failure(QStringLiteral("\"%1\" must be a text of 1 to %2 characters").arg(key).arg(maxLength));
    return value.toString();
}

std::variant<SignedRequest, ServiceAnswer> SignedRequest::read(const QByteArray &body, const QString &requestSalt, VersionRule rule)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return malformed(QStringLiteral("the body must be a JSON object"));
    // Built with an empty uid so that text() can already be used for the checks; the uid is set
    // only once they have passed.
    SignedRequest request(document.object(), QString());

    const auto uid = request.text(QStringLiteral("uid"), maxUidLength);
    if (!uid)
        return malformed(uid.error());
    const auto checksum = request.text(QStringLiteral("checkSum"), 64);
    if (!checksum)
        return malformed(checksum.error());
    if (checksum.value() != md5Hex(md5Hex(uid.value()) + requestSalt))
        return ServiceAnswer::refuse(ServiceAnswer::ChecksumRefused, QStringLiteral("The request's checksum does not match its uid"));
    const auto language = request.text(QStringLiteral("language"), 32);
    if (!language)
        return malformed(language.error());
    const QJsonValue version = request.m_body.value(QStringLiteral("version"));
    // A missing version is undefined, not null, so it is refused under OneOrNull too.
    const bool versionOk = version == QJsonValue(1) || (rule == VersionRule::OneOrNull && version.isNull());
    if (!versionOk)
        return malformed(rule == VersionRule::OneOrNull ? QStringLiteral("\"version\" must be 1 or null") : QStringLiteral("\"version\" must be 1"));
    request.m_uid = uid.value();
    return request;
}
