// The flushes to the disk a sync makes outside the data files: the recovery
// journal's changes must be on the disk before any database's batch
// commits, and the record state after them; each is one flushed commit per
// run, however many data sets the run synchronises, and nothing else there
// is flushed (begun and finished runs ride on the next flushed commit, and
// closing leaves the write-ahead logs for the next run instead of copying
// them into the files).

#include "SyncFaultFixture.h"
#include "support/FaultVfs.h"
#include "sync/RecordState.h"
#include "sync/RecoveryJournal.h"
#include "sync/WriteAheadLog.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <string>

namespace corvane::test {
namespace {

class DurableFlushTest : public SyncFaultFixture { };

TEST_F(DurableFlushTest, ASyncOfThreeDataSetsFlushesTheJournalOnceAndTheRecordStateOnce)
{
    buildSyncedThenChangedPair();
    const QString journalFolder = QFileInfo(RecoveryJournal::defaultPath()).path();
    ASSERT_EQ(QFileInfo(recordStateFile()).path(), journalFolder);
    FaultVfs::watch({ journalFolder + QLatin1Char('/') });
    FaultVfs::countOnly();
    const RunResult run = runSync();
    const int flushes = FaultVfs::count(FaultVfs::Operation::Sync);
    FaultVfs::watch({});
    ASSERT_EQ(run.sync.status, SynchronizeOutcome::Status::Synchronized) << run.messages.join('\n').toStdString();
    EXPECT_EQ(flushes, 2);

    // What the run journalled and saved is there for the next run.
    QString error;
    const std::unique_ptr<RecoveryJournal> journal = RecoveryJournal::open(error);
    ASSERT_TRUE(journal) << error.toStdString();
    const std::vector<JournalRun> runs = journal->runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs.back().outcome, QStringLiteral("synchronised"));
    EXPECT_GT(runs.back().overwritten + runs.back().created + runs.back().deleted, 0);
    EXPECT_EQ(runSync().analyze, AnalyzeOutcome::Identical);
}

// Grows the recovery journal's write-ahead log past the size a run copies
// back, and leaves it there: the filler pages are written and dropped
// through a connection of its own that neither copies nor empties the log.
void growJournalLog(const QString& journalFile)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(journalFile).constData(), &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_wal_autocheckpoint(db, 0);
    const std::string fill = "CREATE TABLE filler(data BLOB); INSERT INTO filler VALUES (zeroblob("
        + std::to_string(KeptLogLimit + 1024 * 1024) + ")); DROP TABLE filler;";
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    ASSERT_GT(QFileInfo(journalFile + QStringLiteral("-wal")).size(), KeptLogLimit);
}

// A journal whose log has grown large is copied into its file by the flush
// of the run's changes: the copy flushes the log (the changes' one flush)
// and then the file, and the next commit starts the log afresh, so the run
// leaves it small and the next run pays nothing for it.
TEST_F(DurableFlushTest, AJournalLogGrownLargeIsCopiedBackByTheChangesFlush)
{
    buildSyncedThenChangedPair();
    const QString journalFile = RecoveryJournal::defaultPath();
    growJournalLog(journalFile);
    FaultVfs::watch({ QFileInfo(journalFile).path() + QLatin1Char('/') });
    FaultVfs::countOnly();
    const RunResult run = runSync();
    const int flushes = FaultVfs::count(FaultVfs::Operation::Sync);
    ASSERT_EQ(run.sync.status, SynchronizeOutcome::Status::Synchronized) << run.messages.join('\n').toStdString();
    // The log and the file, the new log's header at the run's next commit,
    // and the record state.
    EXPECT_EQ(flushes, 4);
    EXPECT_LE(QFileInfo(journalFile + QStringLiteral("-wal")).size(), KeptLogLimit);

    const auto later = [](const char* key) { return TestRecord { key, stampOf(70000.5), { { 1, "later" } } }; };
    editDatabase(primary + "~appt.isd", DataSetKind::Appointments, { later("2") }, {});
    FaultVfs::countOnly();
    const RunResult next = runSync();
    const int nextFlushes = FaultVfs::count(FaultVfs::Operation::Sync);
    FaultVfs::watch({});
    ASSERT_EQ(next.sync.status, SynchronizeOutcome::Status::Synchronized) << next.messages.join('\n').toStdString();
    EXPECT_EQ(nextFlushes, 2) << "the journal's changes and the record state, nothing left over";
}

// The copy's first flush is the one that puts the changes on the disk
// before any database changes: when it fails, every database is left as it
// was, and the next run synchronises as if the failed one had never been.
TEST_F(DurableFlushTest, AFailedFlushOfALogBeingCopiedLeavesTheDatabasesUntouched)
{
    buildSyncedThenChangedPair();
    const QString journalFile = RecoveryJournal::defaultPath();
    growJournalLog(journalFile);
    const Sides before = readSides();
    // The run's first flush in the state folder is that of the journal's log.
    FaultVfs::watch({ QFileInfo(journalFile).path() + QLatin1Char('/') });
    FaultVfs::arm(FaultVfs::Operation::Sync, 1);
    const RunResult failed = runSync();
    const bool fired = FaultVfs::fired();
    FaultVfs::disarm();
    FaultVfs::watch({ primary, secondary, tempDir() });
    ASSERT_TRUE(fired);
    EXPECT_NE(failed.sync.status, SynchronizeOutcome::Status::Synchronized);
    EXPECT_EQ(readSides(), before);

    const RunResult retried = runSync();
    ASSERT_EQ(retried.sync.status, SynchronizeOutcome::Status::Synchronized)
        << retried.messages.join('\n').toStdString();
    EXPECT_EQ(runSync().analyze, AnalyzeOutcome::Identical);
}

} // namespace
} // namespace corvane::test
