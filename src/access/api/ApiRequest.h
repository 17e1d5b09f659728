#pragma once

#include "HeaderList.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

/** @brief One request to the service as it travels through the pipeline, re-sends included. */
struct ApiRequest
{
    QString path; ///< "/v2/…", also what the logs name
    QUrl url;
    /** The default and endpoint headers; each attempt adds the stages' headers to a copy. */
    HeaderList headers;
    /** The JSON object's text, or none for a request without a body. */
    std::optional<QByteArray> body;
    /** The request's one private extra "retry_count", never sent: absent until the first re-send. */
    std::optional<int> retryCount;
};
