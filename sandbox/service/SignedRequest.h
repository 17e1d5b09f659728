#pragma once

#include "ServiceAnswer.h"
#include "Outcome.h"

#include <QJsonObject>
#include <QString>

#include <variant>

/**
 * @brief The body of a signed request whose common fields ("checkSum", "uid", "language",
 * "version") were checked: checkSum must equal md5Hex(md5Hex(uid) + request salt).
 */
class SignedRequest
{
public:
    /** The unbind request of current clients carries "version" null; all others carry 1. */
    enum class VersionRule { MustBeOne, OneOrNull };

    static constexpr int maxUidLength = 128;

    /** The checked request, or the refusal to answer with. */
    static std::variant<SignedRequest, ServiceAnswer> read(const QByteArray &body, const QString &requestSalt, VersionRule rule);

    const QString &uid() const { return m_uid; }
    /** An endpoint's own text field: present, a JSON text, not empty and at most `maxLength` characters. */
    Outcome<QString> text(const QString &key, int maxLength) const;

private:
    explicit SignedRequest(QJsonObject body, QString uid) : m_body(std::move(body)), m_uid(std::move(uid)) {}

    QJsonObject m_body;
    QString m_uid;
};
