/*
 * Runs ScanDatabase over real database files and checks what it collects into a RecordCollection
 * and when it calls a scan incomplete. Each scan reads one open handle for one table row. It
 * stores every record under its key prefixed by the data set's letter, A for row 1, T for 2 and P
 * for 3 as these tests show, together with its last-modified stamp, and it reports progress
 * through a scripted user interface. The damage helper edits a file through SQLite directly, so a
 * garbled record, a wrong stored count, a repeated key and an unopened handle can each be shown to
 * give an incomplete outcome.
 */
#include "database/ScanDatabase.h"

#include "database/TestRecordFiles.h"
#include "engine/RecordEngine.h"
#include "support/IsolatedTest.h"
#include "support/ScriptedUserInterface.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using test::ScriptedUserInterface;
using test::TestRecord;

// Changes a database file behind the engine's back, the way damage on disk
// or a half-finished copy would.
void damage(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    // ASSERT inside a void helper returns only from damage itself, and the calling test goes on.
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    // error is set only when sqlite3_exec fails, and it is freed either way.
    sqlite3_free(error);
    sqlite3_close(db);
}

class ScanDatabaseTest : public test::IsolatedTest {
protected:
    // Opens the file; the handle stays open for the test.
    EngineHandle open(const QString& path)
    {
        EngineHandle handle = 0;
        EXPECT_EQ(engine.VmxOpen(path.toStdString(), 0, Vmx::OpenReadWrite, handle), Vmx::Ok);
        return handle;
    }

    ScanOutcome scan(int row, EngineHandle handle)
    {
        // The caption is handed on to every progress draw, which the first test checks.
        return ScanDatabase(engine, table, row, records, handle, QStringLiteral("Scanning Primary Database(s)..."), ui);
    }

    std::vector<std::string> keys() const
    {
        std::vector<std::string> found;
        records.forEach([&](const SyncData& r) { found.push_back(r.PrimaryKey); });
        return found;
    }

    RecordEngine engine;
    DataSetTable table;
    RecordCollection records;
    ScriptedUserInterface ui;
};

TEST_F(ScanDatabaseTest, CollectsEveryRecordInKeyOrderWithItsStampAndDrawsAfterEachRead)
{
    std::vector<TestRecord> tenRecords;
    // The records are written from 109 down to 100, so the key order of the result cannot come
    // from the order of writing.
    for (int i = 9; i >= 0; --i)
        tenRecords.push_back(TestRecord { "10" + std::to_string(i), test::stampOf(45000.25 + i) });
    test::writeDatabase(path("~appt.isd"), DataSetKind::Appointments, tenRecords);

    const ScanOutcome outcome = scan(1, open(path("~appt.isd")));
    EXPECT_TRUE(outcome.complete);
    EXPECT_EQ(outcome.recordsRead, 10);
    ASSERT_EQ(records.count(), 10u);
    // Keys come back as "A" plus the stored key, from A100 up to A109.
    EXPECT_EQ(keys().front(), "A100");
    EXPECT_EQ(keys().back(), "A109");
    const SyncData* third = records.find("A102");
    ASSERT_NE(third, nullptr);
    // Key 102 was written with i = 2, so its stamp is the one for 45002.25.
    EXPECT_EQ(third->LastMod, test::stampOf(45002.25));
    EXPECT_EQ(third->DataSetNumber, 1);

    // One draw per read attempt, the last one for the read that found no more.
    ASSERT_EQ(ui.progress().size(), 11u);
    // Eleven draws for ten records: the counts run from 1 to 11 while the total stays 10, and the
    // eleventh draw is the read that found no more.
    EXPECT_EQ(ui.progress().front().count, 1);
    EXPECT_EQ(ui.progress().back().count, 11);
    EXPECT_EQ(ui.progress().back().total, 10);
    EXPECT_EQ(ui.progress().back().caption, QStringLiteral("Scanning Primary Database(s)..."));
}

TEST_F(ScanDatabaseTest, AnEmptyDatabaseIsCompleteWithNothingCollected)
{
    test::writeDatabase(path("~todo.isd"), DataSetKind::ToDoItems, {});
    const ScanOutcome outcome = scan(2, open(path("~todo.isd")));
    EXPECT_TRUE(outcome.complete);
    EXPECT_EQ(records.count(), 0u);
    // Even an empty file gets one draw, for the single read that finds nothing.
    EXPECT_EQ(ui.progress().size(), 1u);
}

TEST_F(ScanDatabaseTest, TheSameKeyInTwoDataSetsGivesTwoEntries)
{
    test::writeDatabase(path("~appt.isd"), DataSetKind::Appointments, { { "1234", "45000.5" } });
    test::writeDatabase(path("~todo.isd"), DataSetKind::ToDoItems, { { "1234", "45001.5" } });
    EXPECT_TRUE(scan(1, open(path("~appt.isd"))).complete);
    EXPECT_TRUE(scan(2, open(path("~todo.isd"))).complete);
    // Key 1234 in both files yields A1234 and T1234, so the letter keeps the data sets apart in
    // one collection.
    EXPECT_EQ(keys(), (std::vector<std::string> { "A1234", "T1234" }));
    EXPECT_EQ(records.find("T1234")->DataSetNumber, 2);
}

TEST_F(ScanDatabaseTest, AGarbledRecordEndsTheWalkAndTheScanIsIncomplete)
{
    test::writeDatabase(
        path("~phone.isd"), DataSetKind::TelephoneBook, { { "1", "45000.5" }, { "2", "45000.5" }, { "3", "45000.5" } });
    // Overwrites record 2's stored data with bytes the engine cannot read, and leaves records 1
    // and 3 as they were.
    damage(path("~phone.isd"), "UPDATE records SET data = x'ffffffffffffffffff' WHERE key = CAST('2' AS BLOB)");

    const ScanOutcome outcome = scan(3, open(path("~phone.isd")));
    EXPECT_FALSE(outcome.complete);
    // The walk stops at record 2, so record 3 is never collected even though it is readable.
    EXPECT_EQ(keys(), (std::vector<std::string> { "P1" }));
}

TEST_F(ScanDatabaseTest, FewerRecordsThanTheDatabaseCountsIsIncomplete)
{
    test::writeDatabase(path("~appt.isd"), DataSetKind::Appointments, { { "1", "45000.5" }, { "2", "45000.5" } });
    // The stored count now says 5 while only 2 records exist; the outcome reports both figures.
    damage(path("~appt.isd"), "UPDATE meta SET value = 5 WHERE name = 'records'");

    const ScanOutcome outcome = scan(1, open(path("~appt.isd")));
    EXPECT_EQ(outcome.recordCount, 5);
    EXPECT_EQ(outcome.recordsRead, 2);
    EXPECT_FALSE(outcome.complete);
}

TEST_F(ScanDatabaseTest, ARepeatedKeyEndsTheWalk)
{
    test::writeDatabase(path("~appt.isd"), DataSetKind::Appointments, { { "1", "45000.5" }, { "2", "45000.5" } });
    const EngineHandle handle = open(path("~appt.isd"));
    ASSERT_TRUE(scan(1, handle).complete);
    // The second scan of the same handle meets keys the collection already holds; add refuses
    // them, the walk ends and the count stays 2.
    EXPECT_FALSE(scan(1, handle).complete);
    EXPECT_EQ(records.count(), 2u);
}

TEST_F(ScanDatabaseTest, ADatabaseNeverOpenedYieldsNothingAndIsIncomplete)
{
    // Handle 0 is what the fixture's open leaves when it fails.
    const ScanOutcome outcome = scan(1, 0);
    EXPECT_FALSE(outcome.complete);
    EXPECT_EQ(records.count(), 0u);
}

} // namespace
} // namespace corvane
