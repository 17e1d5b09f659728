#pragma once

#include "UserProfile.h"

/** @brief The answer to sign-in. */
struct LoginResult
{
    QString token;                   ///< the session token: a secret, never in a log
    std::optional<qint64> bindStatus; ///< 1: this device's time went to the account; 2: the account's time to this device
    std::optional<UserProfile> account;

    static Outcome<LoginResult> fromJson(const QJsonValue &json);
    /** {"token","bindStatus","account"}, absent as null. */
    OrderedJsonObject toJson() const;
    /** "LoginResult{token: <hidden>, bindStatus: …, account: …}": the token never reaches a log. */
    QString toString() const;
};
