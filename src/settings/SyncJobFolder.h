#pragma once

#include <QString>

namespace corvane {

// Where the person's .sync jobs are opened and saved by default: the folder
// of the job last loaded or saved, else the documents folder (never the
// program's own folder, /usr/bin once installed), else the home folder.
QString syncJobFolder(const QString& lastSyncFile);

} // namespace corvane
