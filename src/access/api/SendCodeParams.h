#pragma once

#include "CommonParams.h"

/** @brief The body of "/v2/account/sendCode": the common fields, then "email". */
struct SendCodeParams
{
    CommonParams common;
    QString email; ///< where the service mails the six-digit code

    OrderedJsonObject toJson() const;
};
