/*
 * Builds the program's version text as three dot-separated numbers: major, minor and revision.
 */
#include "app/Wizard.h"

#include "Version.h"

namespace corvane {

QString VersionText()
{
    return QStringLiteral("%1.%2.%3").arg(VersionMajor).arg(VersionMinor).arg(VersionRevision);
}

} // namespace corvane
