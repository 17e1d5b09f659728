#pragma once

#include "CommonParams.h"

/** @brief The body of "/v2/account/loginAndBind": the common fields, "email", "code", "deviceName". */
struct LoginParams
{
    CommonParams common;
    QString email;
    QString code;       ///< as typed
    QString deviceName; ///< `DeviceIdentifierManager::deviceName`

    OrderedJsonObject toJson() const;
};
