#include "UserCenterModel.h"

#include "account/AccountController.h"
#include "core/Registry.h"
#include "i18n/Translations.h"
#include "navigation/Navigator.h"

#include <QDateTime>

namespace {
// Shown while nobody is signed in, in place of the account's devices.
const QStringList sampleDevices = {QStringLiteral("iPhone 14"), QStringLiteral("MacBook Pro"),
                                   QStringLiteral("Samsung S21"), QStringLiteral("Windows")};

// The confirmation dialog closes with the index of the pressed button.
constexpr int firstButton = 0;
constexpr int secondButton = 1;
} // namespace

UserCenterModel::UserCenterModel(QObject *parent)
    : QObject(parent),
      m_account(Registry::instance().get<AccountController>()),
      m_navigator(Registry::instance().get<Navigator>()),
      m_translations(Registry::instance().get<Translations>())
{
    connect(&m_account, &AccountController::profileChanged, this, &UserCenterModel::accountChanged);
    connect(&m_account, &AccountController::profileChanged, this, &UserCenterModel::devicesChanged);
    connect(&m_translations, &Translations::localeChanged, this, &UserCenterModel::devicesChanged);
}

bool UserCenterModel::signedIn() const
{
    return m_account.signedIn();
}

QVariantMap UserCenterModel::account() const
{
    const auto &profile = m_account.profile();
    if (!profile)
        return {};
    return {{QStringLiteral("name"), profile->name.value_or(QString())},
            {QStringLiteral("email"), profile->email.value_or(QString())},
            {QStringLiteral("subscribed"), profile->subStatus},
            {QStringLiteral("expiryText"), expiryText(profile->expiryTime)}};
}

QVariantList UserCenterModel::devices() const
{
    QVariantList rows;
    const auto &profile = m_account.profile();
    if (!profile) {
        for (const QString &name : sampleDevices)
            rows.append(QVariantMap{{QStringLiteral("name"), name},
                                    {QStringLiteral("uid"), QString()},
                                    {QStringLiteral("status"), QStringLiteral("loggedOut")},
                                    {QStringLiteral("canUnbind"), false}});
        return rows;
    }
    const QString unknown = m_translations.translate(QStringLiteral("user_center_device_unknown"));
    for (const BoundDevice &device : profile->subscriptionList.value_or(QList<BoundDevice>())) {
        rows.append(QVariantMap{
            {QStringLiteral("name"), device.name.value_or(unknown)},
            {QStringLiteral("uid"), device.uid},
            {QStringLiteral("status"), device.subscriptionStatus ? QStringLiteral("subscribing") : QStringLiteral("sharing")},
            // A device that holds the subscription cannot be unbound.
            {QStringLiteral("canUnbind"), !device.subscriptionStatus}});
    }
    return rows;
}

QString UserCenterModel::expiryText(qint64 expiryMs)
{
    return QDateTime::fromMSecsSinceEpoch(expiryMs).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

void UserCenterModel::pageShown()
{
    if (!m_account.signedIn())
        m_account.refreshProfile();
}

void UserCenterModel::signIn()
{
    signInThroughDialog();
}

QCoro::Task<> UserCenterModel::signInThroughDialog()
{
    Navigator &navigator = m_navigator;
    const Translations &translations = m_translations;
    // The dialog closes with {"bindStatus"} after a sign-in, with nothing when dismissed.
    const QVariant result = co_await navigator.showModal(QStringLiteral("signIn"));
    if (!result.isValid())
        co_return;
    const QVariant bindStatus = result.toMap().value(QStringLiteral("bindStatus"));
    if (bindStatus == 1)
        navigator.showToast(translations.translate(QStringLiteral("user_center_account_get_time_by_account")));
    else if (bindStatus == 2)
        navigator.showToast(translations.translate(QStringLiteral("user_center_account_get_time_by_device")));
}

void UserCenterModel::signOut()
{
    m_account.signOut();
}

void UserCenterModel::unbind(const QString &uid)
{
    confirmThenUnbind(uid);
}

QCoro::Task<int> UserCenterModel::confirm(QString titleKey, QString messageKey, QString firstKey, QString secondKey)
{
    const QVariantMap texts{{QStringLiteral("title"), m_translations.translate(titleKey)},
                            {QStringLiteral("message"), m_translations.translate(messageKey)},
                            {QStringLiteral("firstText"), m_translations.translate(firstKey)},
                            {QStringLiteral("secondText"), m_translations.translate(secondKey)}};
    const QVariant choice = co_await m_navigator.showModal(QStringLiteral("confirm"), true, texts);
    co_return choice.isValid() ? choice.toInt() : -1;
}

QCoro::Task<> UserCenterModel::confirmThenUnbind(QString uid)
{
    AccountController &account = m_account;
    Navigator &navigator = m_navigator;
    const Translations &translations = m_translations;
    auto asking = confirm(QStringLiteral("user_center_account_unbind_device_title"),
                          QStringLiteral("user_center_account_unbind_device_tips"), QStringLiteral("cancel"),
                          QStringLiteral("confirm"));
    if (co_await asking != secondButton)
        co_return;
    auto unbinding = account.unbindDevice(uid);
    const auto unbound = co_await unbinding;
    if (!unbound.ok())
        navigator.showToast(unbound.error());
    else
        navigator.showToast(translations.translate(unbound.value() ? QStringLiteral("user_center_account_not_unBind_success")
                                                                   : QStringLiteral("user_center_account_not_unBind_failed")));
}

void UserCenterModel::deleteAccount()
{
    confirmThenDelete();
}

QCoro::Task<> UserCenterModel::confirmThenDelete()
{
    AccountController &account = m_account;
    Navigator &navigator = m_navigator;
    const Translations &translations = m_translations;
    // Here the grey first button deletes and the blue second one cancels.
    auto asking = confirm(QStringLiteral("user_center_account_delete_account_title"),
                          QStringLiteral("user_center_account_delete_account_tips"), QStringLiteral("confirm"),
                          QStringLiteral("cancel"));
    if (co_await asking != firstButton)
        co_return;
    auto deleting = account.deleteAccount();
    const auto deleted = co_await deleting;
    navigator.showToast(deleted.ok() ? translations.translate(QStringLiteral("user_center_account_delete_account_success"))
                                     : deleted.error());
}
