// A whole sync (Next, Analyze, Synchronize, Finish) with the file system
// failing once, at every write, sync, lock or journal removal in turn, for a
// secondary folder of live files and one of backup files. After each run:
// every data file is whole, no record or change is lost, a pair is marked as
// synchronised only when its two sides really hold the same records, and a
// run without faults brings both sides to what a run without faults would
// have made of them in the first place.

#include "SyncFaultFixture.h"
#include "database/TestRecordFiles.h"
#include "support/FaultVfs.h"

#include <cstdio>

namespace corvane::test {
namespace {

using Operation = FaultVfs::Operation;

struct FaultCase {
    Operation operation;
    SecondaryKind secondary;
};

class SyncFaultTest : public SyncFaultFixture, public ::testing::WithParamInterface<FaultCase> {
protected:
    void SetUp() override
    {
        SyncFaultFixture::SetUp();
        secondaryKind = GetParam().secondary;
        buildSyncedThenChangedPair();
    }
};

// What the runs of one case did, for the line printed at the end.
struct Tally {
    int runs = 0;
    int openFailed = 0;
    int incomplete = 0;
    int rolledBackRows = 0;
    int synchronized = 0;
};

TEST_P(SyncFaultTest, EveryFaultLeavesWholeFilesNoLossAndAStampOnlyForEqualSides)
{
    const Operation operation = GetParam().operation;
    saveTemplate();
    const Sides before = readSides();

    // A run without faults: what the sync is meant to make, and how many
    // calls of the operation it takes.
    FaultVfs::countOnly();
    const RunResult reference = runSync();
    const int calls = FaultVfs::count(operation);
    ASSERT_EQ(reference.sync.status, SynchronizeOutcome::Status::Synchronized);
    const Sides expected = readSides();
    for (int row = 1; row <= DataSetTable::RowCount; ++row)
        ASSERT_EQ(expected.at(row).primary, expected.at(row).secondary) << row;
    ASSERT_NE(expected, before);
    ASSERT_GT(calls, 0);

    Tally tally;
    for (int n = 1; n <= calls; ++n) {
        SCOPED_TRACE(testing::Message() << FaultVfs::name(operation) << " fault at call " << n << " of " << calls);
        restoreTemplate();
        const Stamps stampsBefore = lastSyncs();

        FaultVfs::arm(operation, n);
        const RunResult faulted = runSync();
        const bool fired = FaultVfs::fired();
        FaultVfs::disarm();
        EXPECT_TRUE(fired);

        const Sides after = readSides(); // checks every file's integrity first
        expectNothingLost(before, expected, after);
        expectStampsOnlyForEqualSides(stampsBefore, after);
        if (faulted.reachedSync && faulted.sync.status == SynchronizeOutcome::Status::Synchronized) {
            EXPECT_EQ(after, expected) << "a sync that said it was complete was not";
        }
        if (faulted.next != NextOutcome::Opened) {
            EXPECT_EQ(after, before) << "a failed Next changed records";
        }

        // The next run without faults finishes the job.
        const RunResult rerun = runSync();
        EXPECT_NE(rerun.sync.status, SynchronizeOutcome::Status::Incomplete);
        EXPECT_EQ(readSides(), expected);
        const RunResult check = runSync();
        EXPECT_EQ(check.analyze, AnalyzeOutcome::Identical);

        ++tally.runs;
        tally.openFailed += faulted.next != NextOutcome::Opened;
        tally.incomplete += faulted.reachedSync && faulted.sync.status == SynchronizeOutcome::Status::Incomplete;
        tally.rolledBackRows += static_cast<int>(faulted.sync.failedRows);
        tally.synchronized += faulted.reachedSync && faulted.sync.status == SynchronizeOutcome::Status::Synchronized;
        if (testing::Test::HasFailure())
            break; // the first failing call says it all
    }
    std::printf("[ faults   ] %s on a %s: %d calls; Next failed %d, sync incomplete %d (%d rows not applied), "
                "complete %d\n",
        FaultVfs::name(operation), secondaryKind == SecondaryKind::LiveFolder ? "live folder" : "backup folder", calls,
        tally.openFailed, tally.incomplete, tally.rolledBackRows, tally.synchronized);
}

INSTANTIATE_TEST_SUITE_P(Faults, SyncFaultTest,
    ::testing::Values(FaultCase { Operation::Write, SecondaryKind::LiveFolder },
        FaultCase { Operation::Write, SecondaryKind::BackupFolder },
        FaultCase { Operation::Sync, SecondaryKind::LiveFolder },
        FaultCase { Operation::Sync, SecondaryKind::BackupFolder },
        FaultCase { Operation::Lock, SecondaryKind::LiveFolder },
        FaultCase { Operation::Lock, SecondaryKind::BackupFolder },
        FaultCase { Operation::Delete, SecondaryKind::LiveFolder },
        FaultCase { Operation::Delete, SecondaryKind::BackupFolder }),
    [](const ::testing::TestParamInfo<FaultCase>& info) {
        return std::string(FaultVfs::name(info.param.operation))
            + (info.param.secondary == SecondaryKind::LiveFolder ? "OnLiveFolder" : "OnBackupFolder");
    });

} // namespace
} // namespace corvane::test
