/*
 * Describes each account endpoint as one signed post: a path, extra headers, a function that
 * builds the body from the common fields, the kind of payload expected and its decoder. The
 * methods hand back the client's task and do no work of their own on the reply. The client is held
 * by reference and must outlive this object.
 */
#include "AccountApi.h"

#include "ApiClient.h"
#include "LoginParams.h"
#include "SendCodeParams.h"
#include "UnbindParams.h"

AccountApi::AccountApi(ApiClient &client) : m_client(client) {}

QCoro::Task<Outcome<void>> AccountApi::sendCode(QString email)
{
    // This is a plain function, not a coroutine, so its parameter is gone once it returns. The
    // lambda therefore holds a copy of the address.
    return m_client.postSigned(
        QStringLiteral("/v2/account/sendCode"), {},
        [email](const CommonParams &common) { return SendCodeParams{common, email}.toJson(); }, PayloadKind::Boolean,
        &ApiClient::acknowledged);
}

QCoro::Task<Outcome<LoginResult>> AccountApi::loginAndBind(QString email, QString code, QString deviceName)
{
    return m_client.postSigned(
        QStringLiteral("/v2/account/loginAndBind"), {},
        [email, code, deviceName](const CommonParams &common) { return LoginParams{common, email, code, deviceName}.toJson(); },
        PayloadKind::Object, &LoginResult::fromJson);
}

QCoro::Task<Outcome<UserProfile>> AccountApi::getUserProfile()
{
    // The request adds no fields of its own, so the common fields' toJson serves as the body
    // builder.
    return m_client.postSigned(QStringLiteral("/v2/account/getUserProfile"), cacheControlHeaders, &CommonParams::toJson,
                               PayloadKind::Object, &UserProfile::fromJson);
}

QCoro::Task<Outcome<void>> AccountApi::logout()
{
    return m_client.postSigned(QStringLiteral("/v2/account/logout"), {}, &CommonParams::toJson, PayloadKind::Boolean,
                               &ApiClient::acknowledged);
}

QCoro::Task<Outcome<bool>> AccountApi::unBindDevice(QString unBindUid)
{
    // The decoded boolean goes to the caller as the result, unlike in logout(), which reports only
    // success or failure.
    return m_client.postSigned(
        QStringLiteral("/v2/account/unBindDevice"), cacheControlHeaders,
        [unBindUid](const CommonParams &common) { return UnbindParams{common, unBindUid}.toJson(); },
        PayloadKind::Boolean, &ApiClient::booleanPayload);
}

QCoro::Task<Outcome<void>> AccountApi::deleteAccount()
{
    return m_client.postSigned(QStringLiteral("/v2/account/delete"), {}, &CommonParams::toJson, PayloadKind::Boolean,
                               &ApiClient::acknowledged);
}
