#pragma once

#include "OrderedJsonObject.h"

#include <QString>

/** @brief The fields at the start of every signed request's body, in this order. */
struct CommonParams
{
    QString checkSum; ///< `ApiClient::computeChecksum` of the uid
    QString uid;      ///< the device identifier
    QString language; ///< `LanguageHeaderStage::languageTag`
    int version = 1;

    /** {"checkSum","uid","language","version"}; a request's own fields follow. */
    OrderedJsonObject toJson() const;
};
