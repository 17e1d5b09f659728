#include "AccountApi.h"

#include "ApiClient.h"
#include "UnbindParams.h"

AccountApi::AccountApi(ApiClient &client) : m_client(client) {}

QCoro::Task<Outcome<bool>> AccountApi::sendCode(SendCodeParams params)
{
    return m_client.postFor(QStringLiteral("/v2/account/sendCode"), {}, params.toJson(), PayloadKind::Boolean,
                            &ApiClient::booleanPayload);
}

QCoro::Task<Outcome<LoginResult>> AccountApi::loginAndBind(LoginParams params)
{
    return m_client.postFor(QStringLiteral("/v2/account/loginAndBind"), {}, params.toJson(), PayloadKind::Object,
                            &LoginResult::fromJson);
}

QCoro::Task<Outcome<UserProfile>> AccountApi::getUserProfile(CommonParams params)
{
    return m_client.postFor(QStringLiteral("/v2/account/getUserProfile"), cacheControlHeaders, params.toJson(),
                            PayloadKind::Object, &UserProfile::fromJson);
}

QCoro::Task<Outcome<bool>> AccountApi::logout(CommonParams params)
{
    return m_client.postFor(QStringLiteral("/v2/account/logout"), {}, params.toJson(), PayloadKind::Boolean,
                            &ApiClient::booleanPayload);
}

QCoro::Task<Outcome<bool>> AccountApi::unBindDevice(CommonParams params, QString unBindUid)
{
    const UnbindParams unbind{std::move(params), std::move(unBindUid)};
    return m_client.postFor(QStringLiteral("/v2/account/unBindDevice"), cacheControlHeaders, unbind.toJson(),
                            PayloadKind::Boolean, &ApiClient::booleanPayload);
}

QCoro::Task<Outcome<bool>> AccountApi::deleteAccount(CommonParams params)
{
    return m_client.postFor(QStringLiteral("/v2/account/delete"), {}, params.toJson(), PayloadKind::Boolean,
                            &ApiClient::booleanPayload);
}
