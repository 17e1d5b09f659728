/*
 * Writes the sign-in body by appending three fields to the common ones.
 */
#include "LoginParams.h"

OrderedJsonObject LoginParams::toJson() const
{
    return common.toJson()
        .add(QStringLiteral("email"), email)
        .add(QStringLiteral("code"), code)
        .add(QStringLiteral("deviceName"), deviceName);
}
