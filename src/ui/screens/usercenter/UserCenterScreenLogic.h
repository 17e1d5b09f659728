#pragma once

#include "TaskScope.h"

#include <QAbstractItemModel>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QVariantMap>

#include <memory>

class AccountController;
class DeviceListModel;
class DiagnosticsCollector;
class Links;
class Navigator;
class Translations;

/**
 * @brief The user center's logic: the account card and device rows drawn from the account
 * holder's profile, the sign-in, sign-out, unbind and delete actions with their dialogs and
 * toasts, and the diagnostics report for support (copied, or offered for the feedback mail).
 */
class UserCenterScreenLogic : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY accountChanged)
    /** Signed in: {"name", "email", "subscribed", "expiryText"}; empty otherwise. */
    Q_PROPERTY(QVariantMap account READ account NOTIFY accountChanged)
    /** One row per device (DeviceListModel). */
    Q_PROPERTY(QAbstractItemModel *devices READ devices CONSTANT)

public:
    explicit UserCenterScreenLogic(QObject *parent = nullptr);
    ~UserCenterScreenLogic() override;

    bool signedIn() const;
    QVariantMap account() const;
    QAbstractItemModel *devices() const;

    /** "2026-03-07 07:05": the expiry as a local date and time, to the minute. */
    static QString expiryText(qint64 expiryMs);

    /** The page is open: fetch the profile when nobody is signed in here. */
    Q_INVOKABLE void pageShown();
    /** The account card or the sign-in row while signed out. */
    Q_INVOKABLE void signIn();
    /** The sign-in row while signed in: no confirmation, nothing shown whatever the outcome. */
    Q_INVOKABLE void signOut();
    /** A row's "UnBind": asks, then unbinds that row's device. */
    Q_INVOKABLE void unbind(const QString &uid);
    /** The footer's "DeleteAccount": asks, then deletes. */
    Q_INVOKABLE void deleteAccount();
    /** "Copy diagnostics": the scrubbed report to the clipboard, then a toast. */
    Q_INVOKABLE void copyDiagnostics();
    /** The mail icon: asks whether the report goes along (the plain mail is the first choice), then opens the mail. */
    Q_INVOKABLE void sendFeedback();

Q_SIGNALS:
    void accountChanged();

private:
    QCoro::Task<> signInThroughDialog();
    QCoro::Task<> confirmThenUnbind(QString uid);
    QCoro::Task<> confirmThenDelete();
    QCoro::Task<> copyReport();
    QCoro::Task<> askThenMail();
    QCoro::Task<int> confirm(QString titleKey, QString messageKey, QString firstKey, QString secondKey);

    AccountController &m_account;
    Navigator &m_navigator;
    DiagnosticsCollector &m_diagnostics;
    Links &m_links;
    const Translations &m_translations;
    std::unique_ptr<DeviceListModel> m_devices;
    TaskScope m_tasks;
};
