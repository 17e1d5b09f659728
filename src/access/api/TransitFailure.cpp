/*
 * Sorts transit failures into those worth a re-send and final ones.
 */
#include "TransitFailure.h"

bool TransitFailure::mayResend() const
{
    switch (kind) {
    case Kind::ConnectTimeout:
    case Kind::SendTimeout:
    case Kind::ReceiveTimeout:
    case Kind::ConnectionError:
        return true;
    case Kind::BadStatus:
        // A 503 qualifies, a 404 does not.
        return httpStatus >= 500;
    case Kind::Unusable:
        break;
    }
    return false;
}
