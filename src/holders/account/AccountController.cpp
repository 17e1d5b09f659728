/*
 * Runs the account's requests and brings the local sign-in in line with their answers. Each
 * operation awaits the service first and changes local state only after a success. `publish` is
 * the one place that replaces the profile and signals it, and `forgetSignIn` clears profile and
 * token together. Unbinding and deleting also have the subscription fetched again.
 */
#include "AccountController.h"

#include "SubscriptionController.h"
#include "api/ApiClient.h"
#include "device/DeviceIdentifierManager.h"
#include "device/SettingsStore.h"
#include "i18n/Translations.h"

AccountController::AccountController(ApiClient &client, DeviceIdentifierManager &devices, SettingsStore &settings,
                                     const Translations &translations, SubscriptionController &subscription,
                                     QObject *parent)
    : QObject(parent),
      m_devices(devices),
      m_settings(settings),
      m_translations(translations),
      m_subscription(subscription),
      m_api(client)
{
}

void AccountController::publish(std::optional<UserProfile> profile)
{
    m_profile = std::move(profile);
    Q_EMIT profileChanged();
}

void AccountController::refreshProfile()
{
    // The returned task is dropped, so nobody waits for it; the coroutine runs on by itself and
    // reports only through `profileChanged`.
    fetchProfile();
}

QCoro::Task<> AccountController::fetchProfile()
{
    auto request = m_api.getUserProfile();
    auto profile = co_await request;
    if (profile.ok())
        publish(std::move(profile).value());
}

QCoro::Task<Outcome<void>> AccountController::sendCode(QString email)
{
    using Result = Outcome<void>;
    auto request = m_api.sendCode(std::move(email));
    const auto sent = co_await request;
    if (!sent.ok())
        co_return Result::failure(sent.error());
    co_return Result();
}

QCoro::Task<Outcome<LoginResult>> AccountController::signIn(QString email, QString code)
{
    using Result = Outcome<LoginResult>;
    auto request = m_api.loginAndBind(std::move(email), std::move(code), m_devices.deviceName());
    auto login = co_await request;
    if (!login.ok())
        co_return login;
    // The token is stored before the profile is published: `profileChanged` may set off requests
    // at once, and those need the token in the store. When storing fails, no profile is published.
    auto storing = m_settings.setToken(login->token);
    const auto stored = co_await storing;
    if (!stored.ok())
        co_return Result::failure(stored.error());
    publish(login->account);
    co_return login;
}

QCoro::Task<Outcome<void>> AccountController::signOut()
{
    using Result = Outcome<void>;
    auto request = m_api.logout();
    const auto answer = co_await request;
    if (!answer.ok()) {
        // The token stays after a failure, so the profile can still be fetched to show how the
        // account stands at the service.
        refreshProfile();
        co_return Result::failure(answer.error());
    }
    forgetSignIn();
    co_return Result();
}

QCoro::Task<Outcome<void>> AccountController::unbindDevice(QString uid)
{
    using Result = Outcome<void>;
    auto request = m_api.unBindDevice(std::move(uid));
    const auto unbound = co_await request;
    if (!unbound.ok())
        co_return Result::failureOf(unbound);
    // The request itself went through here, so there is no error text to pass on; a translated one
    // is used instead.
    if (!unbound.value())
        co_return Result::failure(m_translations.translate(QStringLiteral("user_center_account_not_unBind_failed")));
    // Neither refresh is awaited, so success is reported before the new device list and
    // subscription record have arrived.
    refreshProfile();
    m_subscription.refreshSubscription();
    co_return Result();
}

QCoro::Task<Outcome<void>> AccountController::deleteAccount()
{
    using Result = Outcome<void>;
    auto reading = m_settings.token();
    const QString token = co_await reading;
    if (token.isEmpty())
        co_return Result::failure(m_translations.translate(QStringLiteral("user_center_account_no_login")));
    auto request = m_api.deleteAccount();
    const auto answer = co_await request;
    if (!answer.ok()) {
        refreshProfile();
        co_return Result::failure(answer.error());
    }
    forgetSignIn();
    // This comes after `forgetSignIn`, because the request pipeline reads the token from the
    // settings store and must no longer find the deleted account's.
    m_subscription.refreshSubscription();
    co_return Result();
}

void AccountController::forgetSignIn()
{
    publish(std::nullopt);
    m_settings.forgetToken();
}
