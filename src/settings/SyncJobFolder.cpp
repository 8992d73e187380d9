/*
 * Picks the default folder for .sync jobs, falling through to the next choice whenever a candidate
 * is not an existing directory.
 */
#include "settings/SyncJobFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace corvane {

QString syncJobFolder(const QString& lastSyncFile)
{
    if (!lastSyncFile.isEmpty()) {
        const QString folder = QFileInfo(lastSyncFile).absolutePath();
        if (QFileInfo(folder).isDir())
            return folder;
    }
    // An empty location, when none can be found, fails isDir and gives the home folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

} // namespace corvane
