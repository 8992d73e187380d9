#include "sync/KeptFileProblem.h"

#include "base/Messages.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>

namespace corvane {

QString keptFileProblem(sqlite3* db, int sqliteCode, const QString& path)
{
    const int systemErrno = db ? sqlite3_system_errno(db) : 0;
    // SQLite says SQLITE_FULL for ENOSPC only; a quota spent is a write error.
    if ((sqliteCode & 0xFF) == SQLITE_FULL || systemErrno == ENOSPC || systemErrno == EDQUOT)
        return Messages::diskFull(QFileInfo(path).absolutePath());
    return QString::fromUtf8(sqlite3_errstr(sqliteCode));
}

} // namespace corvane
