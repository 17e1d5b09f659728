#pragma once

#include "CommonParams.h"

/** @brief The body of "/v2/account/unBindDevice": the common fields, then "unBindUid". */
struct UnbindParams
{
    CommonParams common;
    QString unBindUid; ///< the device identifier of the device to unbind

    OrderedJsonObject toJson() const;
};
