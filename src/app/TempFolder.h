#pragma once

#include "app/StaleTempFolders.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace corvane {

// The temporary folder of this run: a new folder, readable by its owner only,
// inside TMPDIR, or inside the system's own temporary folder (/tmp) when
// TMPDIR is unset, is not the absolute path of an existing folder, or takes
// no new folder; removed with everything in it when the object goes.
// Secondary copies made from backups live here, so no other user or run can
// read or swap them. The folder holds a run lock while it lives, and making
// one first removes the folders that killed runs left (StaleTempFolders).
class TempFolder {
public:
    TempFolder();
    // The folder with a trailing separator; empty when none could be made.
    QString path() const;
    // Removes the folder now.
    void remove();

private:
    std::unique_ptr<RunLock> lock_; // released after the folder has gone
    std::unique_ptr<QTemporaryDir> dir_;
};

} // namespace corvane

namespace corvane {

// Makes this run's temporary folder (see TempFolder).
std::unique_ptr<TempFolder> GetTempFolder();

} // namespace corvane
