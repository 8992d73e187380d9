#include "sync/WriteAheadLog.h"

#include <QFileInfo>

#include <sqlite3.h>

namespace corvane {

void keepWriteAheadLog(sqlite3* db)
{
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // Nor is it copied back by a commit that finds it large, which a kept
    // log would make every commit do: the close does it.
    sqlite3_wal_autocheckpoint(db, 0);
}

void closeKeepingSmallLog(sqlite3* db, const QString& path)
{
    if (!db)
        return;
    if (QFileInfo(path + QStringLiteral("-wal")).size() > KeptLogLimit)
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    sqlite3_close_v2(db);
}

} // namespace corvane
