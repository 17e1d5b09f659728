#pragma once

#include "api/AccountApi.h"
#include "api/LoginResult.h"
#include "api/UserProfile.h"
#include "Outcome.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>

class ApiClient;
class DeviceIdentifierManager;
class SettingsStore;
class SubscriptionController;
class Translations;

/**
 * @brief The account on this device: whether someone is signed in, the account's profile with
 * its bound devices, and the operations that change them.
 *
 * Someone is signed in exactly when `profile` holds a record. The session token is not kept
 * here: it lives in the settings store, where the request pipeline reads it.
 */
class AccountController : public QObject
{
    Q_OBJECT

public:
    AccountController(ApiClient &client, DeviceIdentifierManager &devices, SettingsStore &settings,
                      const Translations &translations, SubscriptionController &subscription, QObject *parent = nullptr);

    const std::optional<UserProfile> &profile() const { return m_profile; }
    bool signedIn() const { return m_profile.has_value(); }

    /** Starts fetching the profile; a success publishes it, a failure is silent. */
    void refreshProfile();
    /** Asks the service to mail a sign-in code to the address, as typed. */
    QCoro::Task<Outcome<void>> sendCode(QString email);
    /** Signs in and binds this device; the token is stored before this completes. */
    QCoro::Task<Outcome<LoginResult>> signIn(QString email, QString code);
    /** Signs out at the service, then here; a refusal keeps the sign-in and refetches the profile. */
    QCoro::Task<Outcome<void>> signOut();
    /** Unbinds the account's device with this identifier; false from the service is a failure. */
    QCoro::Task<Outcome<void>> unbindDevice(QString uid);
    /** Deletes the account; refused here, without a request, when no token is stored. */
    QCoro::Task<Outcome<void>> deleteAccount();
    /** Signed out here: no profile, the token emptied (its store follows in the background). */
    void forgetSignIn();

Q_SIGNALS:
    /** Every new value of `profile`, even one equal to the last. */
    void profileChanged();

private:
    QCoro::Task<> fetchProfile();
    void publish(std::optional<UserProfile> profile);

    DeviceIdentifierManager &m_devices;
    SettingsStore &m_settings;
    const Translations &m_translations;
    SubscriptionController &m_subscription;
    AccountApi m_api;
    std::optional<UserProfile> m_profile;
};
