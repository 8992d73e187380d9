#pragma once

#include <QString>

namespace corvane {

// An FTP address as it may be shown on screen: the password between the
// user name's ":" and the "@" before the server replaced by "***"
// (ftp://user:***@host/dir/). Any other text comes back unchanged.
QString maskFtpPassword(const QString& location);

} // namespace corvane
