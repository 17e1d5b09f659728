#pragma once

#include "CommonParams.h"
#include "LoginParams.h"
#include "LoginResult.h"
#include "SendCodeParams.h"
#include "UserProfile.h"
#include "core/Outcome.h"

#include <QCoro/QCoroTask>

class ApiClient;

/**
 * @brief The service's six account endpoints. Each call gives the decoded payload, or the
 * failure's text: the pipeline's `ApiError` text or the decoder's.
 */
class AccountApi
{
public:
    explicit AccountApi(ApiClient &client);

    /** Asks the service to mail a sign-in code; the boolean answer is handed on unchanged. */
    QCoro::Task<Outcome<bool>> sendCode(SendCodeParams params);
    /** Signs in with the mailed code and binds this device. */
    QCoro::Task<Outcome<LoginResult>> loginAndBind(LoginParams params);
    QCoro::Task<Outcome<UserProfile>> getUserProfile(CommonParams params);
    QCoro::Task<Outcome<bool>> logout(CommonParams params);
    /** Unbinds the device whose identifier is `unBindUid`; true means it was unbound. */
    QCoro::Task<Outcome<bool>> unBindDevice(CommonParams params, QString unBindUid);
    QCoro::Task<Outcome<bool>> deleteAccount(CommonParams params);

private:
    ApiClient &m_client;
};
