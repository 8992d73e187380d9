/*
 * Exercises RecordCollection, the keyed store of SyncData records: forEach walks entries in the
 * order they were added, find matches whole keys, add refuses a key already held, and entries may
 * be removed during a walk. The two helpers build a SyncData from a key, a stamp and a data set
 * number, and list the keys in walk order. Later tests push the collection far past its
 * reservation, use keys over 300 characters long and check that clear gives its memory back.
 */
#include "database/RecordCollection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// The default stamp and data set 1 are enough where only the keys matter.
SyncData record(const std::string& key, const std::string& stamp = "45000.5", std::int16_t dataSet = 1)
{
    return SyncData { key, stamp, dataSet };
}

std::vector<std::string> keysInOrder(const RecordCollection& records)
{
    std::vector<std::string> keys;
    records.forEach([&](const SyncData& r) { keys.push_back(r.PrimaryKey); });
    return keys;
}

TEST(RecordCollection, KeepsTheOrderOfAddingAndFindsByKey)
{
    RecordCollection records;
    for (const char* key : { "T9", "A1234", "T1234", "P7", "A2" })
        ASSERT_TRUE(records.add(record(key)));
    EXPECT_EQ(keysInOrder(records), (std::vector<std::string> { "T9", "A1234", "T1234", "P7", "A2" }));
    EXPECT_EQ(records.count(), 5u);
    ASSERT_NE(records.find("T1234"), nullptr);
    EXPECT_EQ(records.find("T1234")->PrimaryKey, "T1234");
    // Lookup is by the whole key: "1234" does not find "T1234", and the empty key finds nothing.
    EXPECT_EQ(records.find("1234"), nullptr);
    EXPECT_EQ(records.find(""), nullptr);
}

TEST(RecordCollection, RefusesASecondEntryWithTheSameKeyAndKeepsTheFirst)
{
    RecordCollection records;
    ASSERT_TRUE(records.add(record("A1", "1")));
    // The refused add leaves the first entry, with LastMod "1", in place.
    EXPECT_FALSE(records.add(record("A1", "2")));
    EXPECT_EQ(records.count(), 1u);
    EXPECT_EQ(records.find("A1")->LastMod, "1");
}

TEST(RecordCollection, RemovingWhileWalkingVisitsEveryOtherEntryOnce)
{
    RecordCollection records;
    for (int i = 0; i < 100; ++i)
        records.add(record("A" + std::to_string(i)));

    // Remove the visited entry and the one two ahead of it: the walk must
    // skip the latter and never see an entry twice.
    std::vector<std::string> visited;
    // Visiting A0 removes A0 and A2, and visiting A1 removes A1 and A3, so the walk goes on at A4;
    // each run of four keys gives two visits, 50 in all, and no entry is left at the end.
    records.forEach([&](const SyncData& r) {
        visited.push_back(r.PrimaryKey);
        const int n = std::stoi(r.PrimaryKey.substr(1));
        // Removing the entry being visited must neither end nor derail the walk.
        records.remove(r.PrimaryKey);
        records.remove("A" + std::to_string(n + 2));
    });
    std::vector<std::string> expected;
    for (int i = 0; i < 100; i += 4) {
        expected.push_back("A" + std::to_string(i));
        expected.push_back("A" + std::to_string(i + 1));
    }
    EXPECT_EQ(visited, expected);
    EXPECT_EQ(records.count(), 0u);
    EXPECT_EQ(records.find("A5"), nullptr);
}

TEST(RecordCollection, AKeyRemovedCanBeAddedAgainAsANewLastEntry)
{
    RecordCollection records;
    records.add(record("A1", "old"));
    records.add(record("A2"));
    ASSERT_TRUE(records.remove("A1"));
    // A second remove of the same key reports false.
    EXPECT_FALSE(records.remove("A1"));
    ASSERT_TRUE(records.add(record("A1", "new")));
    EXPECT_EQ(records.find("A1")->LastMod, "new");
    // The re-added A1 goes after A2 rather than back into its old place.
    EXPECT_EQ(keysInOrder(records), (std::vector<std::string> { "A2", "A1" }));
    EXPECT_EQ(records.count(), 2u);
}

TEST(RecordCollection, StaysCorrectWhenItGrowsFarBeyondItsReservation)
{
    RecordCollection records;
    // A reservation of 4 against 50000 adds forces repeated growth; multiplying by 7919 gives keys
    // that are not consecutive numbers.
    records.reserve(4);
    for (int i = 0; i < 50000; ++i)
        ASSERT_TRUE(records.add(record("P" + std::to_string(i * 7919), std::to_string(i))));
    // Removing every even i means each find must tell removed entries from kept ones across the
    // whole range.
    for (int i = 0; i < 50000; i += 2)
        records.remove("P" + std::to_string(i * 7919));
    EXPECT_EQ(records.count(), 25000u);
    for (int i = 0; i < 50000; ++i) {
        const SyncData* found = records.find("P" + std::to_string(i * 7919));
        if (i % 2 == 0)
            ASSERT_EQ(found, nullptr) << i;
        else
            ASSERT_TRUE(found && found->LastMod == std::to_string(i)) << i;
    }
}

TEST(RecordCollection, KeysLongerThanTheInlineBufferWorkAlike)
{
    RecordCollection records;
    // A 301-character key; the second key adds only a "y", so keys sharing a long prefix must stay
    // distinct.
    const std::string longKey = "A" + std::string(300, 'x');
    ASSERT_TRUE(records.add(record(longKey)));
    ASSERT_TRUE(records.add(record(longKey + "y")));
    EXPECT_NE(records.find(longKey), nullptr);
    EXPECT_TRUE(records.remove(longKey + "y"));
    EXPECT_EQ(records.count(), 1u);
}

TEST(RecordCollection, ClearEmptiesItForANewAnalysis)
{
    RecordCollection records;
    records.add(record("A1"));
    records.clear();
    EXPECT_EQ(records.count(), 0u);
    EXPECT_EQ(records.find("A1"), nullptr);
    EXPECT_TRUE(records.add(record("A1")));
}

// A million scanned records are worth giving back once an analysis is done
// with them, before the run saves its record state.
TEST(RecordCollection, ClearGivesItsMemoryBack)
{
    RecordCollection records;
    records.reserve(100'000);
    for (int i = 0; i < 1000; ++i)
        records.add(record("A" + std::to_string(i)));
    // With 100,000 reserved, memoryUsed must count the reservation and not just the 1000 entries
    // held.
    ASSERT_GT(records.memoryUsed(), 100'000 * sizeof(SyncData));
    records.clear();
    // clear must free the reservation too, leaving 0, and not only drop the entries.
    EXPECT_EQ(records.memoryUsed(), 0u);
}

} // namespace
} // namespace corvane
