#pragma once

#include <QString>

/**
 * @brief The one failure kind of the request pipeline.
 *
 * Either the service refused the request (its code and message), or the request failed in
 * transit (code 200 and a description of what went wrong).
 */
struct ApiError
{
    /** The code of a failure in transit: no connection, a time limit, an unusable answer. */
    static constexpr qint64 transitCode = 200;

    qint64 code = transitCode;
    QString message;

    /** "code: message", for logs. */
    QString description() const;
    /** The text shown to the user: the message with one space in front of it. */
    QString text() const;
};
