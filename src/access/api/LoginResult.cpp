/*
 * Turns the sign-in answer from JSON into a LoginResult, and back into JSON or into text for logs.
 * Reading ends at the first check that fails, so a caller gets either a filled result or an error
 * text. The nested account is left to UserProfile in each direction.
 */
#include "LoginResult.h"

#include "JsonReader.h"

Outcome<LoginResult> LoginResult::fromJson(const QJsonValue &json)
{
    using Result = Outcome<LoginResult>;
    if (!json.isObject())
        return Result::failure(QStringLiteral("LoginResult: expected an object, not %1").arg(JsonReader::kindName(json)));
    JsonReader reader(json.toObject(), QStringLiteral("LoginResult"));
    LoginResult result;
    result.token = reader.requiredText(QStringLiteral("token"));
    result.bindStatus = reader.optionalNumber(QStringLiteral("bindStatus"));
    const auto account = reader.optionalObject(QStringLiteral("account"));
    // The reader's own fields are judged before the account is parsed, so a missing token is
    // reported ahead of a fault inside the account.
    if (!reader.ok())
        return Result::failure(reader.error());
    if (account) {
        auto profile = UserProfile::fromJson(*account);
        if (!profile)
            return Result::failure(QStringLiteral("LoginResult: \"account\": %1").arg(profile.error()));
        result.account = std::move(profile).value();
    }
    return result;
}

OrderedJsonObject LoginResult::toJson() const
{
    OrderedJsonObject json;
    json.add(QStringLiteral("token"), token).add(QStringLiteral("bindStatus"), bindStatus);
    return account ? json.add(QStringLiteral("account"), account->toJson())
                   : json.add(QStringLiteral("account"), QJsonValue(QJsonValue::Null));
}

QString LoginResult::toString() const
{
    // Both values go in through one call, so a "%2" inside the account's text is not taken for a
    // marker.
    return QStringLiteral("LoginResult{token: <hidden>, bindStatus: %1, account: %2}")
        .arg(bindStatus ? QString::number(*bindStatus) : QStringLiteral("null"),
             account ? account->toString() : QStringLiteral("null"));
}
