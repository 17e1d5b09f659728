#pragma once

#include "LoginResult.h"
#include "UserProfile.h"
#include "Outcome.h"

#include <QCoro/QCoroTask>

class ApiClient;

/**
 * @brief The service's six account endpoints. Each call signs its body with fresh common fields
 * and gives the decoded payload, or the failure's text: the signing's, the pipeline's `ApiError`
 * text or the decoder's.
 */
class AccountApi
{
public:
    explicit AccountApi(ApiClient &client);

    /** Asks the service to mail a sign-in code. */
    QCoro::Task<Outcome<void>> sendCode(QString email);
    /** Signs in with the mailed code and binds this device. */
    QCoro::Task<Outcome<LoginResult>> loginAndBind(QString email, QString code, QString deviceName);
    QCoro::Task<Outcome<UserProfile>> getUserProfile();
    QCoro::Task<Outcome<void>> logout();
    /** Unbinds the device whose identifier is `unBindUid`; true means it was unbound. */
    QCoro::Task<Outcome<bool>> unBindDevice(QString unBindUid);
    QCoro::Task<Outcome<void>> deleteAccount();

private:
    ApiClient &m_client;
};
