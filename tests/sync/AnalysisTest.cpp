/*
 * Tests analyzeRecords, which compares a primary and a secondary RecordCollection and fills a
 * DetailsGrid, AnalysisCounts and AnalysisFindings. The fixture holds every input and output. Each
 * test sets the rules it needs, adds records with add and calls analyze() once, then reads the
 * grid back as text through rowsOf. The expectations show the order of rows: records from the
 * primary come first, then records found only in the secondary. Identical records are counted but
 * get no row, and both collections are left empty after the analysis.
 */
#include "sync/Analysis.h"

#include "database/TimeStamps.h"
#include "support/ScriptedUserInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using test::ScriptedUserInterface;

std::string stamp(double days)
{
    // Formats a day count as stamp text in the user's locale, so the day values in the tests stay
    // readable.
    return stampText(days, userLocale());
}

void add(RecordCollection& records, const std::string& key, const std::string& lastMod, std::int16_t dataSet = 1)
{
    // A failed add fails the test, but the ASSERT only returns from this helper, so the calling
    // test keeps running.
    ASSERT_TRUE(records.add(SyncData { key, lastMod, dataSet }));
}

// One grid row reduced to its three cell texts; the defaulted == lets a whole vector of rows be
// compared in one EXPECT_EQ.
struct Row {
    std::string primary;
    std::string direction;
    std::string secondary;
    bool operator==(const Row&) const = default;
};

// Keeps the grid's order, so every expectation built from rowsOf also checks the order of the
// rows.
std::vector<Row> rowsOf(const DetailsGrid& details)
{
    std::vector<Row> rows;
    for (const DetailsRow& row : details.rows)
        rows.push_back(Row { recordCellText(row, RecordSide::Primary), directionText(row.direction),
            recordCellText(row, RecordSide::Secondary) });
    return rows;
}

// Found by gtest through argument-dependent lookup, so a failed comparison prints rows as "primary
// direction secondary" instead of raw bytes.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.primary << " " << row.direction << " " << row.secondary;
}

class Analysis : public ::testing::Test {
protected:
    // Passes &findings, so the tests can also check what the analysis reports beyond the counts.
    void analyze() { analyzeRecords(primary, secondary, rules, details, counts, ui, &findings); }

    RecordCollection primary;
    RecordCollection secondary;
    AnalysisRules rules;
    DetailsGrid details;
    AnalysisCounts counts;
    AnalysisFindings findings;
    ScriptedUserInterface ui;
};

TEST_F(Analysis, RecommendsByStampAndListsPrimaryRecordsBeforeSecondaryOnlyOnes)
{
    // A1 is identical on both sides, so it is counted in IdenticalCount but does not appear in the
    // expected rows.
    add(primary, "A1", stamp(45000.5)); // identical
    add(primary, "A2", stamp(45001.5)); // newer in primary
    add(primary, "A3", stamp(45000.5)); // newer in secondary
    add(primary, "A4", stamp(45000.5)); // only in primary
    // Data set 2: T4 is kept apart from the data set 1 records and is listed as new in the
    // primary.
    add(primary, "T4", stamp(45000.5), 2); // same key, other data set: only in primary
    add(secondary, "A0", stamp(45000.5)); // only in secondary
    add(secondary, "A1", stamp(45000.5));
    add(secondary, "A2", stamp(45000.5));
    add(secondary, "A3", stamp(45002.5));
    analyze();

    EXPECT_EQ(rowsOf(details),
        (std::vector<Row> { { "A2", "--->", "A2" }, { "A3", "<---", "A3" }, { "A4", "--->", "" }, { "T4", "--->", "" },
            { "", "<---", "A0" } }));
    EXPECT_EQ(counts.IdenticalCount, 1);
    EXPECT_EQ(counts.NewerInPrimaryCount, 1);
    EXPECT_EQ(counts.NewerInSecondaryCount, 1);
    EXPECT_EQ(counts.NewInPrimaryCount, 2);
    EXPECT_EQ(counts.NewInSecondaryCount, 1);
    // The analysis takes the records out of both collections, so both are empty afterwards.
    EXPECT_EQ(primary.count(), 0u);
    EXPECT_EQ(secondary.count(), 0u);
}

// Stamps are compared as text: "45000.51" follows "45000.5" because it is longer with the same
// start, and "9999.9" follows "10000.1" because '9' sorts after '1'.
TEST_F(Analysis, ComparesStampsAsTextsSoALongerStampIsLaterAndEqualTextsAreIdentical)
{
    add(primary, "P1", "45000.5");
    add(secondary, "P1", "45000.51");
    add(primary, "P2", "45000.5");
    add(secondary, "P2", "45000.5");
    // Text order, not number order: a whole part with fewer digits sorts after.
    add(primary, "P3", "9999.9");
    add(secondary, "P3", "10000.1");
    analyze();
    EXPECT_EQ(rowsOf(details), (std::vector<Row> { { "P1", "<---", "P1" }, { "P3", "--->", "P3" } }));
    EXPECT_EQ(counts.IdenticalCount, 1);
}

// Without a record state nothing tells a deletion from a new record: the
// one-sided record is copied, and counted where the date of the last sync
// alone would have taken it for deleted.
struct SmartDeleteCase {
    // Also serves as the gtest case name through the lambda at the end of
    // INSTANTIATE_TEST_SUITE_P, so it must stay a valid test name.
    const char* name;
    bool smartDelete;
    double lastSync; // of data set 1
    std::string stamp; // of the one-sided record
    bool primarySide;
    const char* expectedDirection;
    std::int64_t notDeleted; // counted as kept
};

class SmartDelete : public Analysis, public ::testing::WithParamInterface<SmartDeleteCase> { };

TEST_P(SmartDelete, WithoutAStateCopiesAndCountsWhatTheLastSyncDateWouldDelete)
{
    const SmartDeleteCase& c = GetParam();
    rules.smartDelete = c.smartDelete;
    // lastSyncDays is indexed by data set, and add puts A9 in data set 1.
    rules.lastSyncDays[1] = c.lastSync;
    add(c.primarySide ? primary : secondary, "A9", c.stamp);
    analyze();
    ASSERT_EQ(details.rows.size(), 1u);
    EXPECT_STREQ(directionText(details.rows[0].direction), c.expectedDirection);
    // In every case the record is copied rather than deleted; only findings.notDeleted records
    // what the date rule would have deleted.
    EXPECT_EQ(counts.DeleteFromPrimaryCount + counts.DeleteFromSecondaryCount, 0);
    EXPECT_EQ(counts.NewInPrimaryCount, c.primarySide ? 1 : 0);
    EXPECT_EQ(counts.NewInSecondaryCount, c.primarySide ? 0 : 1);
    EXPECT_EQ(findings.notDeleted[1], c.notDeleted);
}

// A stamp of 44999.9 against a last sync of 45000.0 is counted, but a stamp of exactly 45000.0 is
// not, so only strictly earlier stamps count. A last sync of 0.0 or an unparsable stamp counts
// nothing.
INSTANTIATE_TEST_SUITE_P(Cases, SmartDelete,
    ::testing::Values(SmartDeleteCase { "OffNeverDeletes", false, 45000.0, stamp(44000.0), true, "--->", 0 },
        SmartDeleteCase { "PrimaryOlderThanLastSync", true, 45000.0, stamp(44999.9), true, "--->", 1 },
        SmartDeleteCase { "SecondaryOlderThanLastSync", true, 45000.0, stamp(44999.9), false, "<---", 1 },
        SmartDeleteCase { "StampedAtTheLastSync", true, 45000.0, stamp(45000.0), true, "--->", 0 },
        SmartDeleteCase { "StampedAfterTheLastSync", true, 45000.0, stamp(45000.1), false, "<---", 0 },
        SmartDeleteCase { "NeverSynchronised", true, 0.0, stamp(44000.0), true, "--->", 0 },
        SmartDeleteCase { "UnreadableStampIsCopied", true, 45000.0, "not a stamp", true, "--->", 0 },
        SmartDeleteCase { "EmptyStampIsCopied", true, 45000.0, "", false, "<---", 0 }),
    [](const ::testing::TestParamInfo<SmartDeleteCase>& info) { return std::string(info.param.name); });

TEST_F(Analysis, CountsByEachRecordsOwnDataSetsLastSync)
{
    rules.smartDelete = true;
    rules.lastSyncDays[1] = 45000.0; // Appointments synchronised before
    // 0.0 means the data set was never synchronised, so T1 is copied without being counted even
    // though its stamp is old.
    rules.lastSyncDays[2] = 0.0; // ToDo Items never
    add(primary, "A1", stamp(44000.0), 1);
    add(primary, "T1", stamp(44000.0), 2);
    analyze();
    EXPECT_EQ(rowsOf(details), (std::vector<Row> { { "A1", "--->", "" }, { "T1", "--->", "" } }));
    EXPECT_EQ(findings.notDeleted[1], 1);
    EXPECT_EQ(findings.notDeleted[2], 0);
}

TEST_F(Analysis, BothSidesEmptyGiveNoRows)
{
    analyze();
    EXPECT_TRUE(details.rows.empty());
    EXPECT_EQ(counts.IdenticalCount, 0);
}

// Each pass starts with a "0/1 " call with no caption and then reports count/total with its
// caption. The second pass has a total of 2, not the secondary's 3 records. A final "0/1 " ends
// the run.
TEST_F(Analysis, ReportsProgressForEveryRecordOfEachPass)
{
    add(primary, "A1", "1");
    add(primary, "A2", "1");
    add(secondary, "A1", "1");
    add(secondary, "A3", "1");
    add(secondary, "A4", "1");
    analyze();
    std::vector<std::string> seen;
    for (const auto& call : ui.progress())
        seen.push_back(
            std::to_string(call.count) + "/" + std::to_string(call.total) + " " + call.caption.toStdString());
    EXPECT_EQ(seen,
        (std::vector<std::string> { "0/1 ", "1/2 Determining Updated and New Records...",
            "2/2 Determining Updated and New Records...", "0/1 ", "1/2 Preparing Sync Recommendations...",
            "2/2 Preparing Sync Recommendations...", "0/1 " }));
}

TEST_F(Analysis, RemoveDataSetDropsOnlyThatDataSetsEntries)
{
    add(primary, "A1", "1", 1);
    add(primary, "T1", "1", 2);
    add(primary, "A2", "1", 1);
    // Removes the two data set 1 entries and leaves T1 of data set 2.
    removeDataSet(primary, 1);
    EXPECT_EQ(primary.count(), 1u);
    EXPECT_NE(primary.find("T1"), nullptr);
}

} // namespace
} // namespace corvane
