/*
 * Tests RecordCodec's field encoding directly on byte strings, with no database involved. Values
 * of any length and content must round-trip, and the encoded bytes must depend only on the final
 * set of fields. An empty value deletes a field, and field numbers outside 1 to 999 are refused
 * without touching the record. Each listed malformed byte string must be caught by isWellFormed,
 * fetch and store alike. build and fetched wrap store and fetch in EXPECTs so the tests read as
 * plain values.
 */
#include "engine/RecordCodec.h"
#include "engine/RecordEngine.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::engine {
namespace {

RecordData build(std::initializer_list<std::pair<std::int16_t, std::string>> fields)
{
    RecordData data;
    for (const auto& [number, value] : fields)
        EXPECT_EQ(RecordCodec::store(data, number, value), Vmx::Ok);
    return data;
}

std::string fetched(const RecordData& data, std::int16_t number)
{
    // Seeded with "stale" so the test proves that fetch clears the output for an absent field
    // instead of leaving the old text.
    std::string value = "stale";
    EXPECT_EQ(RecordCodec::fetch(data, number, value), Vmx::Ok);
    return value;
}

TEST(RecordCodecTest, FieldsReadBackWhateverTheirSizeAndBytes)
{
    const std::string longText(70000, 'x'); // length needs a three-byte varint
    // The explicit length keeps the embedded NUL; without the 5 the string would end at the first
    // NUL.
    const std::string bytes("a\0b\xff\x80", 5);
    const auto data
        = build({ { 999, "last" }, { 1, "first" }, { 128, longText }, { 6, bytes }, { 7, "Zahnarzt \xc3\xa4" } });
    EXPECT_EQ(fetched(data, 1), "first");
    EXPECT_EQ(fetched(data, 6), bytes);
    EXPECT_EQ(fetched(data, 7), "Zahnarzt \xc3\xa4");
    EXPECT_EQ(fetched(data, 128), longText);
    EXPECT_EQ(fetched(data, 999), "last");
    EXPECT_EQ(fetched(data, 2), "") << "a field the record lacks reads as empty";
    EXPECT_EQ(fetched(data, 500), "");
    EXPECT_EQ(fetched(RecordData(), 6), "") << "an empty record has no fields";
}

TEST(RecordCodecTest, SameFieldsGiveSameBytesInAnyOrder)
{
    const auto forward = build({ { 1, "a" }, { 6, "45000.5" }, { 7, "text" } });
    const auto backward = build({ { 7, "text" }, { 6, "45000.5" }, { 1, "a" } });
    // Overwrites, a field 3 that is added and then emptied, and repeated numbers must all collapse
    // to the same bytes as the plain build. So store keeps one canonical form per set of fields.
    const auto rewritten
        = build({ { 7, "old" }, { 1, "a" }, { 6, "1" }, { 6, "45000.5" }, { 7, "text" }, { 3, "gone" }, { 3, "" } });
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(forward, rewritten);
}

TEST(RecordCodecTest, EmptyValueRemovesTheField)
{
    auto data = build({ { 3, "title" }, { 4, "45000.5" } });
    ASSERT_EQ(RecordCodec::store(data, 3, ""), Vmx::Ok);
    EXPECT_EQ(fetched(data, 3), "");
    EXPECT_EQ(fetched(data, 4), "45000.5");
    ASSERT_EQ(RecordCodec::store(data, 4, ""), Vmx::Ok);
    // Removing the last field leaves a zero-length record, equal to a default RecordData.
    EXPECT_TRUE(data.empty());
}

TEST(RecordCodecTest, FieldNumbersOutsideOneTo999AreRefused)
{
    // Values just outside both ends of the range plus the int16 maximum. Each value starts from a
    // fresh record, so any partial write would show in the comparison.
    for (const std::int16_t number : { 0, -1, 1000, 32767 }) {
        auto data = build({ { 6, "45000.5" } });
        const auto before = data;
        EXPECT_EQ(RecordCodec::store(data, number, "x"), Vmx::BadArgument) << number;
        EXPECT_EQ(data, before) << number;
    }
}

struct MalformedCase {
    const char* fault;
    std::string bytes;
};

class MalformedRecordTest : public ::testing::TestWithParam<MalformedCase> { };

TEST_P(MalformedRecordTest, IsReportedNotMisread)
{
    const auto& bytes = GetParam().bytes;
    EXPECT_FALSE(RecordCodec::isWellFormed(bytes));
    std::string value = "stale";
    // 999 is a valid field number, so Corrupt here comes from the bytes and not the argument, and
    // the output must still be cleared.
    EXPECT_EQ(RecordCodec::fetch(bytes, 999, value), Vmx::Corrupt);
    EXPECT_TRUE(value.empty());
    RecordData data = bytes;
    // store answers BadArgument for malformed input rather than Corrupt, and must leave the bytes
    // untouched.
    EXPECT_EQ(RecordCodec::store(data, 6, "x"), Vmx::BadArgument);
    EXPECT_EQ(data, bytes) << "a malformed record is left as it was";
}

// The name generator turns each fault into the test's name suffix, so fault strings must stay
// valid gtest identifiers.
INSTANTIATE_TEST_SUITE_P(Faults, MalformedRecordTest,
    ::testing::Values(MalformedCase { "LengthPastTheEnd",
                          std::string("\x06\x05"
                                      "abc") },
        MalformedCase { "HeaderCutAfterNumber", std::string("\x06") },
        MalformedCase { "VarintNeverEnds", std::string("\x86\x80\x80\x80\x80\x80") },
        MalformedCase { "FieldNumberZero", std::string("\x00\x01x", 3) },
        MalformedCase { "FieldNumberAbove999", std::string("\xe8\x07\x01x") },
        MalformedCase { "FieldsOutOfOrder", std::string("\x07\x01x\x06\x01y") },
        MalformedCase { "FieldTwice", std::string("\x06\x01x\x06\x01y") },
        MalformedCase { "LengthOver32Bits", std::string("\x06\xff\xff\xff\xff\x7f") }),
    [](const auto& info) { return std::string(info.param.fault); });

} // namespace
} // namespace corvane::engine
