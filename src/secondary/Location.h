#pragma once

#include <QString>

namespace corvane {

// Whether a secondary location names a remote directory rather than a
// folder. On this platform a folder path contains "/" too, so only the
// address form counts: a text beginning "ftp://", "ftps://" or "sftp://", in
// any letter case (RemoteAddress).
bool IsFtpLocation(const QString& location);

} // namespace corvane
