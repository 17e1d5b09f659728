/*
 * Writes the unbind body, with unBindUid after the common fields.
 */
#include "UnbindParams.h"

OrderedJsonObject UnbindParams::toJson() const
{
    return common.toJson().add(QStringLiteral("unBindUid"), unBindUid);
}
