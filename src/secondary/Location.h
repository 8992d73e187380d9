#pragma once

#include <QString>

namespace corvane {

// Whether a secondary location names an FTP directory rather than a folder.
// On this platform a folder path contains "/" too, so only the address form
// counts: a text beginning "ftp://", in any letter case.
bool IsFtpLocation(const QString& location);

} // namespace corvane
