#pragma once

#include "TaskScope.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>

class AccountController;
class Navigator;
class Translations;

/**
 * @brief The sign-in dialog's logic: the e-mail page with its address check, the code page
 * with the resend countdown, and what the dialog does with the account operations' results.
 *
 * A successful sign-in closes the dialog with {"bindStatus": number or null}; a dialog closed
 * otherwise gives its opener no result.
 */
class SignInScreenLogic : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /** 1: the e-mail page; 2: the code page. */
    Q_PROPERTY(int page READ page NOTIFY pageChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(bool emailValid READ emailValid NOTIFY emailChanged)
    /** The address field shows its format error: it holds an invalid address. */
    Q_PROPERTY(bool emailFormatError READ emailFormatError NOTIFY emailChanged)
    /** A sign-in request is under way. */
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(int resendSeconds READ resendSeconds NOTIFY resendSecondsChanged)
    Q_PROPERTY(QString resendText READ resendText NOTIFY resendTextChanged)
    /** Shown in red under the page, in the language of the moment; empty when there is none. */
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    explicit SignInScreenLogic(QObject *parent = nullptr);

    int page() const { return m_page; }
    QString email() const { return m_email; }
    void setEmail(const QString &email);
    bool emailValid() const { return m_emailValid; }
    bool emailFormatError() const { return !m_email.isEmpty() && !m_emailValid; }
    bool busy() const { return m_busy; }
    int resendSeconds() const { return m_resendSeconds; }
    QString resendText() const;
    QString errorText() const;

    /** Whether the whole text is an address the service accepts, as typed. */
    static bool isValidEmail(const QString &text);
    /** What a code box keeps of its edited text: its last digit, or nothing. */
    Q_INVOKABLE static QString boxText(const QString &edited);
    /** The last six digits of an edit that holds at least six, other characters dropped ("123 456"); else empty. */
    Q_INVOKABLE static QString wholeCode(const QString &edited);

    /** The "continue" button and the enabled resend line. */
    Q_INVOKABLE void requestCode();
    /** The confirm button, and the sixth digit typed. */
    Q_INVOKABLE void confirmCode(const QString &code);
    /** The dialog has closed: running work stops touching it. */
    Q_INVOKABLE void dialogClosed();

Q_SIGNALS:
    void pageChanged();
    void emailChanged();
    void busyChanged();
    void resendSecondsChanged();
    void resendTextChanged();
    void errorTextChanged();
    /** The code was refused: the boxes empty and the first takes the focus. */
    void codeRejected();

private:
    QCoro::Task<> sendCode();
    QCoro::Task<> signIn(QString code);
    QCoro::Task<> countDown();
    void setBusy(bool busy);
    void setError(const QString &text);
    /** An error of the dialog's own, from the catalogue: it follows a change of language. */
    void setErrorKey(const QString &key);
    void setResendSeconds(int seconds);

    AccountController &m_account;
    Navigator &m_navigator;
    const Translations &m_translations;
    int m_page = 1;
    QString m_email;
    bool m_emailValid = false;
    bool m_busy = false;
    int m_resendSeconds = 0;
    int m_countdownRun = 0;
    QString m_errorText;
    QString m_errorKey;
    bool m_open = true;
    TaskScope m_tasks;
};
