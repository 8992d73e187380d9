#pragma once

#include "sync/UndoRun.h"

#include <memory>

namespace corvane {

class TempFolder;

// Lets an undo reach databases kept in a folder of backup files: each backup
// is unpacked into a private temporary folder, and packed and copied back
// into place (the old backup replaced only once the new one is whole) after
// the undo's batch has committed. Backups in an FTP directory are not
// reached: the person is told to fetch the backup first.
class BackupUndoCopies : public BackupCopies {
public:
    BackupUndoCopies();
    ~BackupUndoCopies() override;

    QString unpack(const QString& backupFile, int dataSet, QString& why) override;
    bool pack(const QString& copy, const QString& backupFile, int dataSet, QString& why) override;

private:
    std::unique_ptr<TempFolder> temp_;
    int copies_ = 0;
};

} // namespace corvane
