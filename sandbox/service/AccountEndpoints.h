#pragma once

#include "RequestBudget.h"
#include "ServiceAnswer.h"
#include "SignedRequest.h"
#include "store/AccountRecords.h"
#include "store/DeviceRecords.h"
#include "store/Sessions.h"
#include "store/SignInCodes.h"

#include <functional>

/**
 * @brief The six account endpoints: sign-in by a mailed code, binding, profile, sign-out,
 * unbinding and deletion. The last four need the "token" header of a session that the same
 * device started. Codes are mailed at most five times in 15 minutes per e-mail address and
 * twenty times per client address.
 */
class AccountEndpoints
{
public:
    /** Where a new sign-in code is shown, besides the outbox file. */
    using CodeAnnouncer = std::function<void(const QString &email, const QString &code)>;

    AccountEndpoints(AccountRecords &accounts, DeviceRecords &devices, SignInCodes &codes, Sessions &sessions,
                     CodeAnnouncer announceCode);

    static constexpr int maxCodesPerEmail = 5;
    static constexpr int maxCodesPerClient = 20;
    static constexpr std::chrono::milliseconds codeBudgetWindow = std::chrono::minutes(15);

    ServiceAnswer sendCode(const SignedRequest &request, const QString &clientAddress);
    ServiceAnswer loginAndBind(const SignedRequest &request, const QString &clientAddress);
    ServiceAnswer getUserProfile(const SignedRequest &request, const QByteArray &token);
    ServiceAnswer logout(const SignedRequest &request, const QByteArray &token);
    ServiceAnswer unBindDevice(const SignedRequest &request, const QByteArray &token);
    ServiceAnswer deleteAccount(const SignedRequest &request, const QByteArray &token);

private:
    /** The e-mail address of the request in its stored form (lower case), or the refusal. */
    std::variant<QString, ServiceAnswer> email(const SignedRequest &request) const;
    /** The account the token signs in on the device that sent the request, or none. */
    std::optional<Account> signedIn(const SignedRequest &request, const QByteArray &token);
    /** The "UserProfile" record of an account, with its bound devices. */
    QJsonObject profile(const Account &account);

    AccountRecords &m_accounts;
    DeviceRecords &m_devices;
    SignInCodes &m_codes;
    Sessions &m_sessions;
    CodeAnnouncer m_announceCode;
    RequestBudget m_codesPerEmail{maxCodesPerEmail, codeBudgetWindow};
    RequestBudget m_codesPerClient{maxCodesPerClient, codeBudgetWindow};
};
