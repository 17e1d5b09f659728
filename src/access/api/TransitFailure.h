#pragma once

#include <QString>

/** @brief How a request failed on its way to the service or back. */
struct TransitFailure
{
    enum class Kind {
        ConnectTimeout,  ///< no connection within the connect time limit
        SendTimeout,     ///< the request could not be written within the time limit
        ReceiveTimeout,  ///< the answer did not begin, or stalled, within the receive time limit
        ConnectionError, ///< the connection failed or broke off
        BadStatus,       ///< the service answered with an HTTP status outside 200 to 299
        Unusable,        ///< no re-send can mend it: a refused certificate, an answer too large or not JSON
    };

    Kind kind;
    QString message;
    int httpStatus = 0; ///< for BadStatus

    /** Time-outs, connection errors and HTTP statuses of 500 or more may go better on a re-send. */
    bool mayResend() const;
};
