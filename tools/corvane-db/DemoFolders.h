#pragma once

#include <QString>
#include <QStringList>

namespace corvane {

// Writes the demo into an empty (or new) folder dir:
//   dir/primary/    the three data files and their companions
//   dir/secondary/  the same data sets as the other side holds them
//   dir/backup/     the secondary side again, as backup files (appt.bak, ...)
//   dir/demo.sync         primary against secondary
//   dir/demo-backup.sync  primary against the backup folder
// Refuses a folder that holds anything. On failure it removes what it wrote
// and answers false with the reason in error; report receives a summary.
bool writeDemo(const QString& dir, QStringList& report, QString& error);

} // namespace corvane
