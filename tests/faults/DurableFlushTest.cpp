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

#include <QFileInfo>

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

} // namespace
} // namespace corvane::test
