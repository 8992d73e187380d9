#include "secondary/Location.h"

#include "secondary/RemoteAddress.h"

namespace corvane {

bool IsFtpLocation(const QString& location)
{
    return IsRemoteAddress(location);
}

} // namespace corvane
