#include "AccountController.h"

#include "SubscriptionController.h"
#include "api/ApiClient.h"
#include "api/LoginParams.h"
#include "api/SendCodeParams.h"
#include "device/DeviceIdentifierManager.h"
#include "device/SettingsStore.h"
#include "i18n/Translations.h"

#include <QJsonDocument>

AccountController::AccountController(ApiClient &client, DeviceIdentifierManager &devices, SettingsStore &settings,
                                     const Translations &translations, SubscriptionController &subscription,
                                     QObject *parent)
    : QObject(parent),
      m_client(client),
      m_devices(devices),
      m_settings(settings),
      m_translations(translations),
      m_subscription(subscription),
      m_api(client)
{
}

QVariant AccountController::profileForScreens() const
{
    if (!m_profile)
        return {};
    return QJsonDocument::fromJson(m_profile->toJson().toJson()).toVariant();
}

void AccountController::publish(std::optional<UserProfile> profile)
{
    m_profile = std::move(profile);
    Q_EMIT profileChanged();
}

void AccountController::refreshProfile()
{
    fetchProfile();
}

QCoro::Task<> AccountController::fetchProfile()
{
    const auto params = co_await m_client.buildCommonParams();
    if (!params.ok())
        co_return;
    auto request = m_api.getUserProfile(params.value());
    auto profile = co_await request;
    if (profile.ok())
        publish(std::move(profile).value());
}

QCoro::Task<Outcome<bool>> AccountController::sendCode(QString email)
{
    using Result = Outcome<bool>;
    const auto params = co_await m_client.buildCommonParams();
    if (!params.ok())
        co_return Result::failure(params.error());
    auto request = m_api.sendCode(SendCodeParams{params.value(), std::move(email)});
    const auto sent = co_await request;
    if (!sent.ok())
        co_return Result::failure(sent.error());
    co_return true;
}

QCoro::Task<Outcome<LoginResult>> AccountController::signIn(QString email, QString code)
{
    using Result = Outcome<LoginResult>;
    const auto params = co_await m_client.buildCommonParams();
    if (!params.ok())
        co_return Result::failure(params.error());
    auto request = m_api.loginAndBind(LoginParams{params.value(), std::move(email), std::move(code), m_devices.deviceName()});
    auto login = co_await request;
    if (!login.ok())
        co_return login;
    auto storing = m_settings.setToken(login->token);
    const auto stored = co_await storing;
    if (!stored.ok())
        co_return Result::failure(stored.error());
    publish(login->account);
    co_return login;
}

QCoro::Task<Outcome<bool>> AccountController::signOut()
{
    using Result = Outcome<bool>;
    // Without common fields nothing was sent: the sign-in stands, as after a refusal.
    const auto params = co_await m_client.buildCommonParams();
    if (!params.ok())
        co_return Result::failure(params.error());
    auto request = m_api.logout(params.value());
    const auto answer = co_await request;
    if (!answer.ok()) {
        refreshProfile();
        co_return Result::failure(answer.error());
    }
    forgetSignIn();
    co_return true;
}

QCoro::Task<Outcome<bool>> AccountController::unbindDevice(QString uid)
{
    using Result = Outcome<bool>;
    const auto params = co_await m_client.buildCommonParams();
    if (!params.ok())
        co_return Result::failure(params.error());
    auto request = m_api.unBindDevice(params.value(), std::move(uid));
    const auto unbound = co_await request;
    if (!unbound.ok())
        co_return unbound;
    if (!unbound.value())
        co_return Result::failure(m_translations.translate(QStringLiteral("user_center_account_not_unBind_failed")));
    refreshProfile();
    m_subscription.refreshSubscription();
    co_return true;
}

QCoro::Task<Outcome<bool>> AccountController::deleteAccount()
{
    using Result = Outcome<bool>;
    auto reading = m_settings.token();
    const QString token = co_await reading;
    if (token.isEmpty())
        co_return Result::failure(m_translations.translate(QStringLiteral("user_center_account_no_login")));
    const auto params = co_await m_client.buildCommonParams();
    if (!params.ok())
        co_return Result::failure(params.error());
    auto request = m_api.deleteAccount(params.value());
    const auto answer = co_await request;
    if (!answer.ok()) {
        refreshProfile();
        co_return Result::failure(answer.error());
    }
    forgetSignIn();
    m_subscription.refreshSubscription();
    co_return true;
}

void AccountController::forgetSignIn()
{
    publish(std::nullopt);
    m_settings.forgetToken();
}
