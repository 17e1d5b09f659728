/*
 * Writes the code request's body, with the email after the common fields.
 */
#include "SendCodeParams.h"

OrderedJsonObject SendCodeParams::toJson() const
{
    return common.toJson().add(QStringLiteral("email"), email);
}
