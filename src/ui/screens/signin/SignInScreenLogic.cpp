/*
 * Runs a two-page e-mail sign-in: requestCode has a code sent and moves to page 2, confirmCode
 * trades the code for a login, and the navigator hands the result to the opener. The account work
 * sits in coroutines that QCoro runs at once up to their first wait and that nobody here awaits.
 * After each wait they look at m_open, which dialogClosed or a finished sign-in turns false,
 * before touching any state. An error is held either as ready text or as a translation key, one
 * replacing the other.
 */
#include "SignInScreenLogic.h"

#include "account/AccountController.h"
#include "Registry.h"
#include "i18n/Translations.h"
#include "navigation/Navigator.h"

#include <QRegularExpression>

using namespace std::chrono_literals;

namespace {
constexpr int resendWaitSeconds = 60;
constexpr int codeLength = 6;
} // namespace

SignInScreenLogic::SignInScreenLogic(QObject *parent)
    : QObject(parent),
      m_account(Registry::instance().get<AccountController>()),
      m_navigator(Registry::instance().get<Navigator>()),
      m_translations(Registry::instance().get<Translations>())
{
    connect(this, &SignInScreenLogic::resendSecondsChanged, this, &SignInScreenLogic::resendTextChanged);
    connect(&m_translations, &Translations::localeChanged, this, [this] {
        Q_EMIT resendTextChanged();
        // Only a keyed error is translated anew; text that came with a failed result stays as
        // delivered.
        if (!m_errorKey.isEmpty())
            Q_EMIT errorTextChanged();
    });
}

bool SignInScreenLogic::isValidEmail(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9._%-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,4}$"));
    return pattern.match(text).hasMatch();
}

void SignInScreenLogic::setEmail(const QString &email)
{
    if (email == m_email)
        return;
    m_email = email;
    // Set before the signal, since emailChanged also announces emailValid and emailFormatError.
    m_emailValid = isValidEmail(email);
    Q_EMIT emailChanged();
}

QString SignInScreenLogic::resendText() const
{
    if (m_resendSeconds <= 0)
        return m_translations.translate(QStringLiteral("user_center_account_login_qr_code_resend"));
    return m_translations.translate(QStringLiteral("user_center_account_login_qr_code_resend_time_left"))
           + QStringLiteral(" (%1s)").arg(m_resendSeconds);
}

QString SignInScreenLogic::boxText(const QString &edited)
{
    // Compares with '0' to '9' because QChar::isDigit would also accept the digits of other
    // scripts.
    for (auto it = edited.crbegin(); it != edited.crend(); ++it)
        if (*it >= QLatin1Char('0') && *it <= QLatin1Char('9'))
            return QString(*it);
    return {};
}

QString SignInScreenLogic::wholeCode(const QString &edited)
{
    QString digits;
    for (const QChar character : edited)
        if (character >= QLatin1Char('0') && character <= QLatin1Char('9'))
            digits.append(character);
    // "12345678" gives "345678"; "12 345" holds five digits and gives an empty string.
    return digits.size() >= codeLength ? digits.right(codeLength) : QString();
}

void SignInScreenLogic::requestCode()
{
    sendCode();
}

QCoro::Task<> SignInScreenLogic::sendCode()
{
    setError({});
    auto sending = m_account.sendCode(m_email);
    const auto sent = co_await m_tasks(std::move(sending));
    if (!m_open)
        co_return;
    if (!sent.ok()) {
        setError(sent.error());
        co_return;
    }
    // Runs up to its first sleep before returning, so the 60 seconds are set before page 2
    // appears.
    countDown();
    if (m_page != 2) {
        m_page = 2;
        Q_EMIT pageChanged();
    }
    // Clears an error raised while the code was being sent, such as confirmCode's length error.
    setError({});
}

QCoro::Task<> SignInScreenLogic::countDown()
{
    // A newer countdown (a second send that succeeded) takes over from this one.
    const int run = ++m_countdownRun;
    setResendSeconds(resendWaitSeconds);
    while (m_resendSeconds > 0) {
        co_await m_tasks.sleep(1s);
        // Without the run check, a resend would leave two loops subtracting, two seconds for each
        // real one.
        if (!m_open || run != m_countdownRun)
            co_return;
        setResendSeconds(m_resendSeconds - 1);
    }
}

void SignInScreenLogic::confirmCode(const QString &code)
{
    // signIn sets m_busy before its first wait, so a second call during a request ends here.
    if (m_busy)
        return;
    if (code.size() != codeLength) {
        setErrorKey(QStringLiteral("user_center_account_login_email_form_error"));
        return;
    }
    signIn(code);
}

// Takes the code by value, because the coroutine can outlive the caller's string.
QCoro::Task<> SignInScreenLogic::signIn(QString code)
{
    setBusy(true);
    setError({});
    auto signingIn = m_account.signIn(m_email, std::move(code));
    const auto login = co_await m_tasks(std::move(signingIn));
    if (!m_open)
        co_return;
    setBusy(false);
    if (!login.ok()) {
        setError(login.error());
        Q_EMIT codeRejected();
        co_return;
    }
    // Also ends a countdown still running, at its next wake.
    m_open = false;
    QVariantMap result;
    // The key is there even without a status, as null, so the opener can tell a sign-in from a
    // dismissal.
    result.insert(QStringLiteral("bindStatus"), login->bindStatus ? QVariant(*login->bindStatus) : QVariant());
    m_navigator.closeScreen(result);
}

void SignInScreenLogic::dialogClosed()
{
    m_open = false;
}

void SignInScreenLogic::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

QString SignInScreenLogic::errorText() const
{
    return m_errorKey.isEmpty() ? m_errorText : m_translations.translate(m_errorKey);
}

void SignInScreenLogic::setError(const QString &text)
{
    // The key counts too: while a keyed error shows, m_errorText is already empty, and
    // setError({}) must still clear the key.
    if (text == m_errorText && m_errorKey.isEmpty())
        return;
    m_errorText = text;
    m_errorKey.clear();
    Q_EMIT errorTextChanged();
}

void SignInScreenLogic::setErrorKey(const QString &key)
{
    if (key == m_errorKey)
        return;
    m_errorText.clear();
    m_errorKey = key;
    Q_EMIT errorTextChanged();
}

void SignInScreenLogic::setResendSeconds(int seconds)
{
    m_resendSeconds = seconds;
    Q_EMIT resendSecondsChanged();
}
