/*
 * Tests the three-way field merge. compareFields sets base, primary and secondary records side by
 * side field by field, leaving the stamp field out. judgeMerge turns that comparison into a
 * verdict, mergeDirection picks the direction that writes the result, and mergedRecord builds the
 * merged record with a new stamp. Records are written as maps from field number to value and
 * converted through RecordCodec, so each case can be read as plain fields.
 */
#include "sync/FieldMerge.h"

#include "engine/RecordCodec.h"

#include <gtest/gtest.h>

#include <map>

namespace corvane {
namespace {

using Fields = std::map<int, std::string>;
// The field number passed as the stamp field. It is left out of the comparison and replaced by the
// new stamp in the merged record.
constexpr std::int16_t Stamp = 6;

// std::map iterates by ascending field number, so the encoded record always lists its fields in
// that order.
std::string encoded(const Fields& fields)
{
    std::vector<engine::RecordCodec::Field> list;
    for (const auto& [number, value] : fields)
        list.push_back({ static_cast<std::int16_t>(number), value });
    return engine::RecordCodec::encode(list);
}

Fields decoded(const std::string& data)
{
    Fields fields;
    const auto list = engine::RecordCodec::decode(data);
    // value() fails the test through an exception if the merged data cannot be decoded, instead of
    // yielding an empty map.
    for (const auto& field : list.value())
        fields[field.number] = std::string(field.value);
    return fields;
}

// The three-way rule field by field, what it makes of the record, and the
// direction that writes it.
TEST(FieldMerge, EachFieldTakesTheSideThatChangedItAndOnlyDifferentEditsConflict)
{
    struct Case {
        const char* name;
        Fields base, primary, secondary;
        RecordSide preferred;
        MergeVerdict verdict;
        // The expected fields without the stamp; the loop adds the stamp value that mergedRecord
        // is given.
        Fields merged; // stamp aside
        Direction direction;
    };
    // Every case starts from this base, so a field counts as changed on a side exactly when it
    // differs from these values.
    const Fields base { { 1, "d" }, { 4, "room" }, { Stamp, "1" }, { 7, "text" } };
    // "One side's edits cover the other's" merges into the primary's content and writes only
    // ToSecondary. "A stamp changed alone" writes ToPrimary because only the secondary changed a
    // field. "Against a removal", the preferred primary's removal of field 4 wins, so the result
    // equals the primary.
    const Case cases[] = {
        { "different fields", base, { { 1, "D" }, { 4, "room" }, { Stamp, "2" }, { 7, "text" } },
            { { 1, "d" }, { 4, "room" }, { Stamp, "3" }, { 7, "TEXT" } }, RecordSide::Secondary, MergeVerdict::Merges,
            { { 1, "D" }, { 4, "room" }, { 7, "TEXT" } }, Direction::Merge },
        { "a field added and one removed", base,
            { { 1, "d" }, { 4, "room" }, { Stamp, "2" }, { 7, "text" }, { 9, "15" } },
            { { 1, "d" }, { Stamp, "3" }, { 7, "text" } }, RecordSide::Secondary, MergeVerdict::Merges,
            { { 1, "d" }, { 9, "15" }, { 7, "text" } }, Direction::Merge },
        { "the same edit on both", base, { { 1, "D" }, { 4, "room" }, { Stamp, "2" }, { 7, "text" } },
            { { 1, "D" }, { 4, "room" }, { Stamp, "3" }, { 7, "text" } }, RecordSide::Secondary,
            MergeVerdict::SameContent, { { 1, "D" }, { 4, "room" }, { 7, "text" } }, Direction::ToSecondary },
        { "one side's edits cover the other's", base, { { 1, "D" }, { 4, "ROOM" }, { Stamp, "2" }, { 7, "text" } },
            { { 1, "D" }, { 4, "room" }, { Stamp, "3" }, { 7, "text" } }, RecordSide::Secondary, MergeVerdict::Merges,
            { { 1, "D" }, { 4, "ROOM" }, { 7, "text" } }, Direction::ToSecondary },
        { "a stamp changed alone", base, { { 1, "d" }, { 4, "room" }, { Stamp, "2" }, { 7, "text" } },
            { { 1, "d" }, { 4, "room" }, { Stamp, "3" }, { 7, "TEXT" } }, RecordSide::Primary, MergeVerdict::Merges,
            { { 1, "d" }, { 4, "room" }, { 7, "TEXT" } }, Direction::ToPrimary },
        { "a conflict, the secondary preferred", base, { { 1, "D" }, { 4, "P" }, { Stamp, "2" }, { 7, "text" } },
            { { 1, "d" }, { 4, "S" }, { Stamp, "3" }, { 7, "TEXT" } }, RecordSide::Secondary,
            MergeVerdict::FieldConflicts, { { 1, "D" }, { 4, "S" }, { 7, "TEXT" } }, Direction::Merge },
        { "a conflict, the primary preferred", base, { { 1, "D" }, { 4, "P" }, { Stamp, "2" }, { 7, "text" } },
            { { 1, "d" }, { 4, "S" }, { Stamp, "3" }, { 7, "TEXT" } }, RecordSide::Primary,
            MergeVerdict::FieldConflicts, { { 1, "D" }, { 4, "P" }, { 7, "TEXT" } }, Direction::Merge },
        { "a conflict against a removal", base, { { 1, "d" }, { Stamp, "2" }, { 7, "text" } },
            { { 1, "d" }, { 4, "S" }, { Stamp, "3" }, { 7, "text" } }, RecordSide::Primary,
            MergeVerdict::FieldConflicts, { { 1, "d" }, { 7, "text" } }, Direction::ToSecondary },
    };
    for (const Case& c : cases) {
        // The fields are base, primary, secondary, the stamp field, the side preferred in
        // conflicts, and per-field choices (none here).
        RecordMerge merge { encoded(c.base), encoded(c.primary), encoded(c.secondary), Stamp, c.preferred, {} };
        const auto fields = compareFields(*merge.base, merge.primary, merge.secondary, Stamp);
        ASSERT_TRUE(fields.has_value()) << c.name;
        EXPECT_EQ(judgeMerge(*fields), c.verdict) << c.name;
        EXPECT_EQ(mergeDirection(merge), c.direction) << c.name;
        Fields expected = c.merged;
        expected[Stamp] = "45000.5";
        EXPECT_EQ(decoded(mergedRecord(merge, "45000.5").value()), expected) << c.name;
    }
}

TEST(FieldMerge, AChoiceForOneFieldOverridesThePreferredSideForThatFieldOnly)
{
    const Fields base { { 4, "room" }, { 5, "subject" }, { Stamp, "1" } };
    RecordMerge merge { encoded(base), encoded({ { 4, "P4" }, { 5, "P5" }, { Stamp, "2" } }),
        encoded({ { 4, "S4" }, { 5, "S5" }, { Stamp, "3" } }), Stamp, RecordSide::Secondary,
        { FieldChoice { 5, RecordSide::Primary } } };
    // Field 5 follows the choice and takes the primary's value, field 4 follows the preferred
    // secondary, and the stamp becomes "9".
    EXPECT_EQ(decoded(mergedRecord(merge, "9").value()), (Fields { { 4, "S4" }, { 5, "P5" }, { Stamp, "9" } }));
}

TEST(FieldMerge, WithoutABaseEveryDifferenceIsAConflictAndDamagedDataNoComparison)
{
    // With no base nothing shows which side changed a field. Field 1 agrees on both sides, while
    // field 4, present only in the primary, is a conflict with no base value.
    const auto fields
        = compareFields(std::nullopt, encoded({ { 1, "a" }, { 4, "x" } }), encoded({ { 1, "a" } }), Stamp);
    ASSERT_TRUE(fields.has_value());
    ASSERT_EQ(fields->size(), 2u);
    EXPECT_EQ((*fields)[0].outcome, FieldOutcome::Agreed);
    EXPECT_EQ((*fields)[1].outcome, FieldOutcome::Conflict);
    EXPECT_FALSE((*fields)[1].base.has_value());
    // Bytes that do not decode as a record give no comparison at all, rather than a partial one.
    EXPECT_FALSE(compareFields(std::string_view("\x07\x09short"), encoded({}), encoded({}), Stamp).has_value());
}

} // namespace
} // namespace corvane
