/*
 * Answers the account requests by checking their fields, calling the record stores and wrapping
 * the outcome in a ServiceAnswer. A client first calls sendCode, which issues a code for an e-mail
 * address, then loginAndBind, which trades the code for a token and ties the device to the
 * account. The remaining endpoints resolve that token through signedIn before they do anything
 * else. The two request budgets live in this object and are charged by sendCode alone.
 */
#include "AccountEndpoints.h"

#include "Delays.h"
#include "LogCategories.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace {
constexpr int maxEmailLength = 254;
constexpr int maxDeviceNameLength = 128;

ServiceAnswer malformed(const QString &detail)
{
    return ServiceAnswer::refuse(ServiceAnswer::Malformed, QStringLiteral("The request is malformed: ") + detail);
}

ServiceAnswer signInAgain()
{
    return ServiceAnswer::refuse(ServiceAnswer::SignInInvalid, QStringLiteral("Please sign in again"));
}

ServiceAnswer tooMany(const QString &message)
{
    return ServiceAnswer::refuse(ServiceAnswer::TooManyRequests, message);
}
} // namespace

AccountEndpoints::AccountEndpoints(AccountRecords &accounts, DeviceRecords &devices, SignInCodes &codes, Sessions &sessions,
                                   CodeAnnouncer announceCode)
    : m_accounts(accounts), m_devices(devices), m_codes(codes), m_sessions(sessions), m_announceCode(std::move(announceCode))
{
}

std::variant<QString, ServiceAnswer> AccountEndpoints::email(const SignedRequest &request) const
{
    const auto text = request.text(QStringLiteral("email"), maxEmailLength);
    if (!text)
        return malformed(text.error());
    // One "@" with something on each side, and no white space or control characters: the
    // address ends up in the outbox file, one per line.
    static const QRegularExpression shape(QStringLiteral("^[^@\\s\\x00-\\x1f\\x7f]+@[^@\\s\\x00-\\x1f\\x7f]+$"));
    if (!shape.match(text.value()).hasMatch())
        return ServiceAnswer::refuse(ServiceAnswer::InvalidEmail, QStringLiteral("Please enter a valid e-mail address"));
    return text.value().toLower();
}

// The session lookup gets the request's uid along with the token, and the account is read afresh,
// so a token whose account row is gone signs nobody in.
std::optional<Account> AccountEndpoints::signedIn(const SignedRequest &request, const QByteArray &token)
{
    const auto accountId = m_sessions.accountFor(token, request.uid(), Clock::nowMs());
    return accountId ? m_accounts.findById(*accountId) : std::nullopt;
}

QJsonObject AccountEndpoints::profile(const Account &account)
{
    QJsonArray devices;
    for (const DeviceSubscription &device : m_devices.boundTo(account.id))
        devices.append(device.toJson());
    // subStatus is worked out on the spot: a new account with expiry 0 gives false, and so does an
    // expiry equal to the current time.
    return {
        {QStringLiteral("id"), account.id},
        {QStringLiteral("email"), account.email},
        {QStringLiteral("name"), account.name},
        {QStringLiteral("subStatus"), account.expiryMs > Clock::nowMs()},
        {QStringLiteral("expiryTime"), account.expiryMs},
        {QStringLiteral("subscriptionList"), devices},
    };
}

ServiceAnswer AccountEndpoints::sendCode(const SignedRequest &request, const QString &clientAddress)
{
    const auto address = email(request);
    if (const auto *refusal = std::get_if<ServiceAnswer>(&address))
        return *refusal;
    const qint64 now = Clock::nowMs();
    // The client budget is charged first, and || stops there if it is spent, so a blocked client
    // cannot use up an address's budget. A request refused by the e-mail budget has still cost the
    // client one of its 20.
    if (!m_codesPerClient.take(clientAddress, now) || !m_codesPerEmail.take(std::get<QString>(address), now))
        return tooMany(QStringLiteral("Too many codes were asked for; please wait 15 minutes and try again"));
    const auto code = m_codes.issue(std::get<QString>(address), now);
    if (!code) {
        // The reason goes to the log only; the client gets the general fault text.
        qCWarning(lcSandbox).noquote() << "Cannot send a sign-in code:" << code.error();
        return ServiceAnswer::fault();
    }
    m_announceCode(std::get<QString>(address), code.value());
    return ServiceAnswer::ok(true);
}

ServiceAnswer AccountEndpoints::loginAndBind(const SignedRequest &request, const QString &clientAddress)
{
    const auto address = email(request);
    if (const auto *refusal = std::get_if<ServiceAnswer>(&address))
        return *refusal;
    // The fields are read before the code is checked, so a malformed request never reaches the
    // check and its count of tries.
    const auto code = request.text(QStringLiteral("code"), 16);
    if (!code)
        return malformed(code.error());
    const auto deviceName = request.text(QStringLiteral("deviceName"), maxDeviceNameLength);
    if (!deviceName)
        return malformed(deviceName.error());

    const qint64 now = Clock::nowMs();
    const SignInCodes::Check check = m_codes.check(std::get<QString>(address), clientAddress, code.value(), now);
    switch (check.result) {
    case SignInCodes::Check::Accepted:
        break;
    case SignInCodes::Check::Wrong:
        return ServiceAnswer::refuse(ServiceAnswer::WrongCode,
                                     check.triesLeft > 0 ? QStringLiteral("The code is wrong; %1 more tries").arg(check.triesLeft)
                                                         : QStringLiteral("The code is wrong; please ask for a new one"));
    case SignInCodes::Check::NoCode:
        return ServiceAnswer::refuse(ServiceAnswer::NoValidCode, QStringLiteral("The code is no longer valid; please ask for a new one"));
    case SignInCodes::Check::TooManyTries:
        return tooMany(QStringLiteral("Too many wrong codes for this address; please try again in an hour"));
    case SignInCodes::Check::StoreFailed:
        return ServiceAnswer::fault();
    }

    // From bind on, a step runs only if the ones before it gave a value, so a filled bound proves
    // that account, shared and token are filled too and may be dereferenced below. The account is
    // read again at the end because bind may have raised its expiry.
    const auto account = m_accounts.findOrAdd(std::get<QString>(address), now);
    const auto device = m_devices.findOrAdd(request.uid(), now);
    const auto shared = account && device ? m_accounts.bind(account->id, request.uid(), deviceName.value(), now) : std::nullopt;
    const auto token = shared ? m_sessions.start(account->id, request.uid(), now) : std::nullopt;
    const auto bound = token ? m_accounts.findById(account->id) : std::nullopt;
    if (!bound)
        return ServiceAnswer::fault();

    QJsonObject result{{QStringLiteral("token"), *token}, {QStringLiteral("account"), profile(*bound)}};
    // The client gets bindStatus only when time was shared one way or the other.
    if (*shared != TimeShared::Nothing)
        result.insert(QStringLiteral("bindStatus"), int(*shared));
    return ServiceAnswer::ok(result);
}

ServiceAnswer AccountEndpoints::getUserProfile(const SignedRequest &request, const QByteArray &token)
{
    const auto account = signedIn(request, token);
    return account ? ServiceAnswer::ok(profile(*account)) : signInAgain();
}

ServiceAnswer AccountEndpoints::logout(const SignedRequest &request, const QByteArray &token)
{
    if (!signedIn(request, token))
        return signInAgain();
    // Nothing here unbinds the device, so signing out leaves it in the account's list.
    m_sessions.end(token);
    return ServiceAnswer::ok(true);
}

ServiceAnswer AccountEndpoints::unBindDevice(const SignedRequest &request, const QByteArray &token)
{
    const auto account = signedIn(request, token);
    if (!account)
        return signInAgain();
    // The device to release is named in the body and may differ from the one that sends the
    // request.
    const auto uid = request.text(QStringLiteral("unBindUid"), SignedRequest::maxUidLength);
    if (!uid)
        return malformed(uid.error());
    // false: the device is not bound to this account.
    if (!m_accounts.unbind(account->id, uid.value(), Clock::nowMs()))
        return ServiceAnswer::ok(false);
    // The unbound device is signed out of the account; the session that asked stays.
    return m_sessions.endForDevice(account->id, uid.value(), token) ? ServiceAnswer::ok(true) : ServiceAnswer::fault();
}

ServiceAnswer AccountEndpoints::deleteAccount(const SignedRequest &request, const QByteArray &token)
{
    const auto account = signedIn(request, token);
    if (!account)
        return signInAgain();
    // remove gets the whole record because it needs the e-mail as well as the id: pending sign-in
    // codes are deleted by address.
    return m_accounts.remove(*account, Clock::nowMs()) ? ServiceAnswer::ok(true) : ServiceAnswer::fault();
}
