// Applying the Details rows when one database's batch cannot be committed:
// that database keeps none of the batch's changes, its rows show their
// arrows (and their old cells) again, its pair counts as failed, and the
// other database of the pair keeps what it committed.

#include "database/TestRecordFiles.h"
#include "support/FaultVfs.h"
#include "support/IsolatedTest.h"
#include "support/ScriptedUserInterface.h"
#include "sync/ApplySync.h"

#include <QFile>
#include <QFileInfo>

namespace corvane::test {
namespace {

using Operation = FaultVfs::Operation;

class ApplySyncRollbackTest : public IsolatedTest, public ::testing::WithParamInterface<Operation> {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        FaultVfs::install();
        primaryFile = makeDir(QStringLiteral("primary")) + "/~appt.isd";
        secondaryFile = makeDir(QStringLiteral("secondary")) + "/~appt.isd";
    }

    // Both files, open, and the Details rows: a copy into each database and
    // a deletion from each.
    void prepare()
    {
        closeBoth();
        for (const QString& file : { primaryFile, secondaryFile }) {
            QFile::remove(file);
            QFile::remove(QString(file).replace(QLatin1String(".isd"), QLatin1String(".ism")));
        }
        writeDatabase(primaryFile, DataSetKind::Appointments,
            { { "1", stampOf(45000.5) }, { "2", stampOf(45002.5) }, { "4", stampOf(45000.5) } });
        writeDatabase(secondaryFile, DataSetKind::Appointments,
            { { "1", stampOf(45001.5) }, { "2", stampOf(45000.5) }, { "3", stampOf(45000.5) } });
        primaryBefore = readRecords(primaryFile);
        secondaryBefore = readRecords(secondaryFile);
        open(primaryFile, table.row(1).PrimaryHandle);
        open(secondaryFile, table.row(1).SecondaryHandle);
        details.rows = {
            { 1, "1", Direction::ToPrimary, "1" },
            { 1, "2", Direction::ToSecondary, "2" },
            { 1, std::nullopt, Direction::ToPrimary, "3" },
            { 1, "4", Direction::Delete, std::nullopt },
            { 1, std::nullopt, Direction::Delete, "3" },
        };
    }

    void closeBoth()
    {
        engine.VmxClose(table.row(1).PrimaryHandle);
        engine.VmxClose(table.row(1).SecondaryHandle);
        table.row(1).PrimaryHandle = 0;
        table.row(1).SecondaryHandle = 0;
    }

    void TearDown() override
    {
        FaultVfs::disarm();
        FaultVfs::watch({});
        closeBoth();
        IsolatedTest::TearDown();
    }

    void open(const QString& file, EngineHandle& handle)
    {
        ASSERT_EQ(engine.VmxOpen(file.toStdString(), 0, Vmx::OpenReadWrite, handle), Vmx::Ok);
    }

    QString primaryFile;
    QString secondaryFile;
    std::map<std::string, RecordData> primaryBefore;
    std::map<std::string, RecordData> secondaryBefore;
    RecordEngine engine;
    DataSetTable table;
    DetailsGrid details;
    ScriptedUserInterface ui;
};

TEST_P(ApplySyncRollbackTest, AFailedCommitRollsItsDatabaseBackAndShowsItsRowsAsNotDone)
{
    // Only the primary's files fail, and only in its commit: the first
    // journal sync, the journal's removal, or the last write, which puts a
    // page into the data file itself once the journal is safe.
    FaultVfs::watch({ QFileInfo(primaryFile).path() });
    int failAt = 1;
    if (GetParam() == Operation::Write) {
        prepare();
        FaultVfs::countOnly();
        applySyncRows(engine, table, details, ui);
        failAt = FaultVfs::count(Operation::Write);
    }
    prepare();
    FaultVfs::arm(GetParam(), failAt);
    const ApplyOutcome outcome = applySyncRows(engine, table, details, ui);
    ASSERT_TRUE(FaultVfs::fired());
    FaultVfs::disarm();

    EXPECT_TRUE(outcome.failed[1]);
    EXPECT_FALSE(outcome.failed[2]);
    EXPECT_FALSE(outcome.failed[3]);
    // The two copies into the primary and the deletion from it.
    EXPECT_EQ(outcome.failedRows, 3);
    const std::vector<DetailsRow> shown {
        { 1, "1", Direction::ToPrimary, "1" }, // back to its arrow
        { 1, "2", Direction::Applied, "2" }, // the secondary committed
        { 1, std::nullopt, Direction::ToPrimary, "3" }, // its primary cell empty again
        { 1, "4", Direction::Delete, std::nullopt },
        { 1, std::nullopt, Direction::Delete, "3" },
    };
    ASSERT_EQ(details.rows.size(), shown.size());
    for (std::size_t r = 0; r < shown.size(); ++r) {
        SCOPED_TRACE(r + 1);
        EXPECT_EQ(details.rows[r].dataSet, shown[r].dataSet);
        EXPECT_EQ(details.rows[r].primaryKey, shown[r].primaryKey);
        EXPECT_EQ(details.rows[r].direction, shown[r].direction);
        EXPECT_EQ(details.rows[r].secondaryKey, shown[r].secondaryKey);
    }

    // The engine answers from the files as they are: the primary unchanged,
    // the secondary with its copy and deletion.
    VmxInfoRecord info;
    EXPECT_EQ(engine.VmxInfo(table.row(1).PrimaryHandle, info), Vmx::Ok);
    EXPECT_EQ(info.RecordCount, 3);
    closeBoth();
    EXPECT_FALSE(QFile::exists(primaryFile + "-journal"));
    EXPECT_EQ(readRecords(primaryFile), primaryBefore);
    auto secondaryNow = secondaryBefore;
    secondaryNow["2"] = primaryBefore.at("2");
    secondaryNow.erase("3");
    EXPECT_EQ(readRecords(secondaryFile), secondaryNow);
    EXPECT_FALSE(readDictionary(primaryFile).count("~4")); // no log of a deletion that did not happen
    EXPECT_TRUE(readDictionary(secondaryFile).count("~3"));
}

INSTANTIATE_TEST_SUITE_P(Faults, ApplySyncRollbackTest,
    ::testing::Values(Operation::Write, Operation::Sync, Operation::Delete),
    [](const ::testing::TestParamInfo<Operation>& info) { return std::string(FaultVfs::name(info.param)); });

} // namespace
} // namespace corvane::test
