/*
 * Starts a signed request's body as a new object, so a caller's additions leave these fields
 * unchanged.
 */
#include "CommonParams.h"

OrderedJsonObject CommonParams::toJson() const
{
    return OrderedJsonObject()
        .add(QStringLiteral("checkSum"), checkSum)
        .add(QStringLiteral("uid"), uid)
        .add(QStringLiteral("language"), language)
        .add(QStringLiteral("version"), version);
}
