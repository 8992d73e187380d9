#include "secondary/Location.h"

namespace corvane {

bool IsFtpLocation(const QString& location)
{
    return location.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive);
}

} // namespace corvane
