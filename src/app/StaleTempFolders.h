#pragma once

#include <QString>

namespace corvane {

// Each run's temporary folder is named "corvane-" and six characters and
// holds this lock file, locked (flock) by the run for as long as it lives.
// The kernel drops the lock when the run ends in any way, killed included,
// so a folder whose lock can be taken belongs to no running process.
inline constexpr char TempFolderPrefix[] = "corvane-";
inline constexpr char RunLockName[] = ".corvane-run.lock";

// Holds the run lock of a new temporary folder for the object's lifetime.
// The lock file is made under another name and renamed once locked, so that
// no other run ever sees it unlocked.
class RunLock {
public:
    explicit RunLock(const QString& folder);
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Removes from parent the temporary folders that runs of this user left when
// they were killed: only folders (never links) with Corvane's name, owned by
// this user, holding a run lock file of this user that no process holds, or
// holding none and unchanged for five minutes (a run killed before its lock
// was placed, or while its folder was being removed). Anything else, a
// running run's folder included, is left alone. Answers how many folders
// were removed.
int removeStaleTempFolders(const QString& parent);

} // namespace corvane
