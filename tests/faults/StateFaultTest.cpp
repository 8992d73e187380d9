// A whole sync with Corvane's own state folder (the pairs' record states and
// the recovery journal) failing once, at every write, sync or lock in turn.
// A pair is marked as synchronised by its state and its last sync together:
// where the state did not reach the disk, the settings keep the last sync
// they had, and the run does not say it is complete.

#include "SyncFaultFixture.h"
#include "support/FaultVfs.h"

namespace corvane::test {
namespace {

using Operation = FaultVfs::Operation;

class StateFaultTest : public SyncFaultFixture, public ::testing::WithParamInterface<Operation> {
protected:
    void SetUp() override
    {
        SyncFaultFixture::SetUp();
        secondaryKind = SecondaryKind::LiveFolder;
        buildSyncedThenChangedPair();
        FaultVfs::watch({ corvaneState() });
    }
};

TEST_P(StateFaultTest, ALastSyncIsWrittenOnlyWithTheStateThatSaysSo)
{
    const Operation operation = GetParam();
    saveTemplate();
    FaultVfs::countOnly();
    ASSERT_EQ(runSync().sync.status, SynchronizeOutcome::Status::Synchronized);
    const int calls = FaultVfs::count(operation);
    ASSERT_GT(calls, 0);

    for (int n = 1; n <= calls; ++n) {
        SCOPED_TRACE(testing::Message() << FaultVfs::name(operation) << " fault at call " << n << " of " << calls);
        restoreTemplate();
        const PairMarks before = pairMarks();
        FaultVfs::arm(operation, n);
        const RunResult faulted = runSync();
        FaultVfs::disarm();

        const bool stateNotSaved = std::any_of(faulted.messages.begin(), faulted.messages.end(),
            [](const QString& message) { return message.contains(QStringLiteral("could not be saved")); });
        const PairMarks after = pairMarks();
        for (std::size_t row = 1; row <= DataSetTable::RowCount; ++row) {
            if (stateNotSaved) {
                EXPECT_EQ(after.at(row), before.at(row)) << "row " << row << ": a last sync without its state\n"
                                                         << faulted.messages.join(QLatin1Char('\n')).toStdString();
            }
        }
        if (stateNotSaved) {
            EXPECT_NE(faulted.sync.status, SynchronizeOutcome::Status::Synchronized);
        }
        if (testing::Test::HasFailure())
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, StateFaultTest, ::testing::Values(Operation::Write, Operation::Sync, Operation::Lock),
    [](const ::testing::TestParamInfo<Operation>& info) { return std::string(FaultVfs::name(info.param)); });

} // namespace
} // namespace corvane::test
