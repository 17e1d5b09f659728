#pragma once

#include "ServiceAnswer.h"
#include "SignedRequest.h"
#include "store/AccountRecords.h"
#include "store/DeviceRecords.h"
#include "store/Sessions.h"
#include "store/SignInCodes.h"

#include <functional>

/**
 * @brief The six account endpoints: sign-in by a mailed code, binding, profile, sign-out,
 * unbinding and deletion. The last four need the "token" header of a running session.
 */
class AccountEndpoints
{
public:
    /** Where a new sign-in code is shown, besides the outbox file. */
    using CodeAnnouncer = std::function<void(const QString &email, const QString &code)>;

    AccountEndpoints(AccountRecords &accounts, DeviceRecords &devices, SignInCodes &codes, Sessions &sessions,
                     CodeAnnouncer announceCode);

    ServiceAnswer sendCode(const SignedRequest &request);
    ServiceAnswer loginAndBind(const SignedRequest &request);
    ServiceAnswer getUserProfile(const SignedRequest &request, const QByteArray &token);
    ServiceAnswer logout(const SignedRequest &request, const QByteArray &token);
    ServiceAnswer unBindDevice(const SignedRequest &request, const QByteArray &token);
    ServiceAnswer deleteAccount(const SignedRequest &request, const QByteArray &token);

private:
    /** The e-mail address of the request in its stored form (lower case), or the refusal. */
    std::variant<QString, ServiceAnswer> email(const SignedRequest &request) const;
    /** The account the token signs in, or none. */
    std::optional<Account> signedIn(const QByteArray &token);
    /** The "UserProfile" record of an account, with its bound devices. */
    QJsonObject profile(const Account &account);

    AccountRecords &m_accounts;
    DeviceRecords &m_devices;
    SignInCodes &m_codes;
    Sessions &m_sessions;
    CodeAnnouncer m_announceCode;
};
