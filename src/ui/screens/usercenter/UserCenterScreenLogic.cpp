/*
 * Shows the account holder's profile and carries out the account, diagnostics and feedback
 * actions. Each action that needs a dialog or a report is a plain method that starts a coroutine
 * and returns at its first wait; the outcome reaches the user as a toast or an opened mail, not as
 * a return value. Unbinding, deleting and feedback all go through confirm, which yields the index
 * of the pressed button or -1. Account data is read from the controller on demand, and its
 * profileChanged is passed on as accountChanged.
 */
#include "UserCenterScreenLogic.h"

#include "account/AccountController.h"
#include "account/DeviceListModel.h"
#include "Registry.h"
#include "i18n/Translations.h"
#include "links/Links.h"
#include "navigation/Navigator.h"
#include "reports/DiagnosticsCollector.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>

namespace {
// The confirmation dialog closes with the index of the pressed button.
constexpr int firstButton = 0;
constexpr int secondButton = 1;
} // namespace

// m_devices is built from m_account and m_translations, so the class must keep declaring it after
// them: members are initialized in the order of declaration.
UserCenterScreenLogic::UserCenterScreenLogic(QObject *parent)
    : QObject(parent),
      m_account(Registry::instance().get<AccountController>()),
      m_navigator(Registry::instance().get<Navigator>()),
      m_diagnostics(Registry::instance().get<DiagnosticsCollector>()),
      m_links(Registry::instance().get<Links>()),
      m_translations(Registry::instance().get<Translations>()),
      m_devices(std::make_unique<DeviceListModel>(m_account, m_translations))
{
    connect(&m_account, &AccountController::profileChanged, this, &UserCenterScreenLogic::accountChanged);
}

// Defined here because the header only forward-declares DeviceListModel, and unique_ptr needs the
// complete type to delete it.
UserCenterScreenLogic::~UserCenterScreenLogic() = default;

bool UserCenterScreenLogic::signedIn() const
{
    return m_account.signedIn();
}

QVariantMap UserCenterScreenLogic::account() const
{
    const auto &profile = m_account.profile();
    // Without a profile the map has no keys at all, whereas a profile that lacks a name or e-mail
    // gives empty strings for them.
    if (!profile)
        return {};
    return {{QStringLiteral("name"), profile->name.value_or(QString())},
            {QStringLiteral("email"), profile->email.value_or(QString())},
            {QStringLiteral("subscribed"), profile->subStatus},
            {QStringLiteral("expiryText"), expiryText(profile->expiryTime)}};
}

QAbstractItemModel *UserCenterScreenLogic::devices() const
{
    // m_devices keeps ownership, and the pointer stays the same for this object's life, as the
    // CONSTANT property promises.
    return m_devices.get();
}

QString UserCenterScreenLogic::expiryText(qint64 expiryMs)
{
    // Takes milliseconds since 1970 in UTC and cuts off the seconds: on a computer set to UTC,
    // 90059999 gives "1970-01-02 01:00".
    return QDateTime::fromMSecsSinceEpoch(expiryMs).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

void UserCenterScreenLogic::pageShown()
{
    if (!m_account.signedIn())
        m_account.refreshProfile();
}

void UserCenterScreenLogic::signIn()
{
    signInThroughDialog();
}

QCoro::Task<> UserCenterScreenLogic::signInThroughDialog()
{
    // The dialog closes with {"bindStatus"} after a sign-in, with nothing when dismissed.
    const QVariant result = co_await m_tasks(m_navigator.showModal(Navigator::Screen::SignIn));
    if (!result.isValid())
        co_return;
    const QVariant bindStatus = result.toMap().value(QStringLiteral("bindStatus"));
    // A null status, from a sign-in that brought none, or any number but 1 and 2 shows no toast.
    if (bindStatus == 1)
        m_navigator.showToast(m_translations.translate(QStringLiteral("user_center_account_get_time_by_account")));
    else if (bindStatus == 2)
        m_navigator.showToast(m_translations.translate(QStringLiteral("user_center_account_get_time_by_device")));
}

void UserCenterScreenLogic::signOut()
{
    m_account.signOut();
}

void UserCenterScreenLogic::unbind(const QString &uid)
{
    confirmThenUnbind(uid);
}

// Translates the four keys when called, shows the dialog and waits for it to close. The strings
// are taken by value so that they live in the coroutine's own frame.
QCoro::Task<int> UserCenterScreenLogic::confirm(QString titleKey, QString messageKey, QString firstKey, QString secondKey)
{
    const QVariantMap texts{{QStringLiteral("title"), m_translations.translate(titleKey)},
                            {QStringLiteral("message"), m_translations.translate(messageKey)},
                            {QStringLiteral("firstText"), m_translations.translate(firstKey)},
                            {QStringLiteral("secondText"), m_translations.translate(secondKey)}};
    const QVariant choice = co_await m_tasks(m_navigator.showModal(Navigator::Screen::Confirm, true, texts));
    // The validity check matters: toInt() on an invalid QVariant gives 0, the first button, and in
    // confirmThenDelete a dismissed dialog would then delete the account. -1 matches neither
    // button.
    co_return choice.isValid() ? choice.toInt() : -1;
}

// The uid is a copy because it is needed again after the dialog, when the string given to unbind
// may be gone.
QCoro::Task<> UserCenterScreenLogic::confirmThenUnbind(QString uid)
{
    auto asking = confirm(QStringLiteral("user_center_account_unbind_device_title"),
                          QStringLiteral("user_center_account_unbind_device_tips"), QStringLiteral("cancel"),
                          QStringLiteral("confirm"));
    // "confirm" is passed as the second text here, so index 1 unbinds; 0 and -1 both leave the
    // device alone.
    if (co_await asking != secondButton)
        co_return;
    const auto unbound = co_await m_tasks(m_account.unbindDevice(uid));
    if (!unbound.ok())
        m_navigator.showToast(unbound.error());
    else
        m_navigator.showToast(m_translations.translate(QStringLiteral("user_center_account_not_unBind_success")));
}

void UserCenterScreenLogic::deleteAccount()
{
    confirmThenDelete();
}

QCoro::Task<> UserCenterScreenLogic::confirmThenDelete()
{
    // Here the grey first button deletes and the blue second one cancels.
    auto asking = confirm(QStringLiteral("user_center_account_delete_account_title"),
                          QStringLiteral("user_center_account_delete_account_tips"), QStringLiteral("confirm"),
                          QStringLiteral("cancel"));
    // Swapping the two texts above means swapping this constant as well, or "cancel" would delete
    // the account.
    if (co_await asking != firstButton)
        co_return;
    const auto deleted = co_await m_tasks(m_account.deleteAccount());
    m_navigator.showToast(deleted.ok() ? m_translations.translate(QStringLiteral("user_center_account_delete_account_success"))
                                       : deleted.error());
}

void UserCenterScreenLogic::copyDiagnostics()
{
    copyReport();
}

QCoro::Task<> UserCenterScreenLogic::copyReport()
{
    const DiagnosticsReport report = co_await m_tasks(m_diagnostics.collect());
    QGuiApplication::clipboard()->setText(report.toText());
    m_navigator.showToast(m_translations.translate(QStringLiteral("user_center_diagnostics_copied")));
}

void UserCenterScreenLogic::sendFeedback()
{
    askThenMail();
}

QCoro::Task<> UserCenterScreenLogic::askThenMail()
{
    auto asking = confirm(QStringLiteral("feedback_diagnostics_title"), QStringLiteral("feedback_diagnostics_tips"),
                          QStringLiteral("feedback_without_diagnostics"), QStringLiteral("feedback_with_diagnostics"));
    const int choice = co_await asking;
    std::optional<DiagnosticsReport> report;
    // Index 1 collects a report first, 0 goes on with an empty optional and so a plain mail, and
    // -1 ends without opening any mail.
    if (choice == secondButton)
        report = co_await m_tasks(m_diagnostics.collect());
    else if (choice != firstButton)
        co_return;
    co_await m_tasks(m_links.sendFeedback(std::move(report)));
}
