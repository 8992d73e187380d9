#include "database/RecordCellText.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The text a person reads in the grid and the record state stores, against
// the data set and key it stands for: both ways wherever a record is named.
struct NamedRecord {
    const char* text;
    RecordCell record;
};

class RecordCellTextBothWays : public ::testing::TestWithParam<NamedRecord> { };

TEST_P(RecordCellTextBothWays, TextAndRecordGiveEachOther)
{
    const NamedRecord& c = GetParam();
    EXPECT_EQ(recordCellText(c.record.dataSet, c.record.key), c.text);
    EXPECT_EQ(readRecordCell(c.text), c.record);
}

INSTANTIATE_TEST_SUITE_P(Table, RecordCellTextBothWays,
    ::testing::Values(NamedRecord { "A1234", { 1, "1234" } }, NamedRecord { "T7", { 2, "7" } },
        NamedRecord { "P0012", { 3, "0012" } },
        // A key that begins with a type letter keeps it.
        NamedRecord { "AT9", { 1, "T9" } }, NamedRecord { "PP", { 3, "P" } }));

TEST(RecordCellText, ATextThatNamesNoDataSetReadsAsNone)
{
    for (const char* text : { "", "X12", "a1234", "1234", " A1" })
        EXPECT_EQ(readRecordCell(text), std::nullopt) << '"' << text << '"';
}

TEST(RecordCellText, ADataSetOutsideTheTableGivesTheKeyAlone)
{
    EXPECT_EQ(recordCellText(0, "12"), "12");
    EXPECT_EQ(recordCellText(4, "12"), "12");
}

} // namespace
} // namespace corvane
