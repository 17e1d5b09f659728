/*
 * Formats a failure: code 401 with message "Expired" gives "401: Expired" and " Expired".
 */
#include "ApiError.h"

QString ApiError::description() const
{
    return QString::number(code) + QStringLiteral(": ") + message;
}

QString ApiError::text() const
{
    return u' ' + message;
}
