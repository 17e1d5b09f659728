/*
 * Sends the account calls as POST requests through the API client and turns each answer into a
 * typed outcome. Each method makes the JSON body from its parameters, names the kind of payload it
 * expects and reads the result with the matching step, boolean() or decoded(). None of them
 * inspects a failure itself; it travels on in the returned outcome.
 */
#include "AccountApi.h"

#include "ApiClient.h"
#include "UnbindParams.h"

AccountApi::AccountApi(ApiClient &client) : m_client(client) {}

QCoro::Task<Outcome<bool>> AccountApi::sendCode(SendCodeParams params)
{
    const ApiResult result = co_await m_client.post(QStringLiteral("/v2/account/sendCode"), {}, params.toJson(), PayloadKind::Boolean);
    co_return result.boolean();
}

QCoro::Task<Outcome<LoginResult>> AccountApi::loginAndBind(LoginParams params)
{
    const ApiResult result = co_await m_client.post(QStringLiteral("/v2/account/loginAndBind"), {}, params.toJson(), PayloadKind::Object);
    co_return result.decoded(&LoginResult::fromJson);
}

QCoro::Task<Outcome<UserProfile>> AccountApi::getUserProfile(CommonParams params)
{
    // This call and unBindDevice send cacheControlHeaders; the other four add no headers.
    const ApiResult result = co_await m_client.post(QStringLiteral("/v2/account/getUserProfile"), cacheControlHeaders,
                                                    params.toJson(), PayloadKind::Object);
    co_return result.decoded(&UserProfile::fromJson);
}

QCoro::Task<Outcome<bool>> AccountApi::logout(CommonParams params)
{
    const ApiResult result = co_await m_client.post(QStringLiteral("/v2/account/logout"), {}, params.toJson(), PayloadKind::Boolean);
    co_return result.boolean();
}

QCoro::Task<Outcome<bool>> AccountApi::unBindDevice(CommonParams params, QString unBindUid)
{
    // The device to unbind travels in the same body as the common parameters. Both are moved, as
    // nothing reads them afterwards.
    const UnbindParams unbind{std::move(params), std::move(unBindUid)};
    const ApiResult result = co_await m_client.post(QStringLiteral("/v2/account/unBindDevice"), cacheControlHeaders,
                                                    unbind.toJson(), PayloadKind::Boolean);
    co_return result.boolean();
}

QCoro::Task<Outcome<bool>> AccountApi::deleteAccount(CommonParams params)
{
    const ApiResult result = co_await m_client.post(QStringLiteral("/v2/account/delete"), {}, params.toJson(), PayloadKind::Boolean);
    co_return result.boolean();
}
