/*
 * Answers whether a secondary location is a remote address, through isRemoteAddress.
 */
#include "secondary/Location.h"

#include "secondary/RemoteAddress.h"

namespace corvane {

bool IsFtpLocation(const QString& location)
{
    return isRemoteAddress(location);
}

} // namespace corvane
