#include "sync/RecordState.h"
#include "sync/WriteAheadLog.h"

#include "database/RecordDigest.h"
#include "support/IsolatedTest.h"
#include "support/ScriptedUserInterface.h"
#include "sync/Analysis.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace corvane {
namespace {

TEST(StampDays, ReadsEitherDecimalSeparatorAndNothingElse)
{
    struct Case {
        const char* text;
        std::optional<double> days;
    };
    const Case cases[] = {
        { "45000.5", 45000.5 },
        { "45000,5", 45000.5 },
        { " 45000.25 ", 45000.25 },
        { "45000", 45000.0 },
        { "-1.5", -1.5 },
        { "+2,5", 2.5 },
        { "", std::nullopt },
        { "1.2.3", std::nullopt },
        { "1,2.3", std::nullopt },
        { "12a", std::nullopt },
        { "0x10", std::nullopt },
        { "1 2", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(stampDays(c.text), c.days) << c.text;
}

class RecordStateStoreTest : public test::IsolatedTest {
protected:
    QString file() const { return path(QStringLiteral("state.sqlite")); }
};

TEST_F(RecordStateStoreTest, SavesAPairsStateWholeAndReadsItBack)
{
    {
        RecordStateStore store(file());
        EXPECT_EQ(store.opened(), RecordStateStore::Opened::Created);
        EXPECT_FALSE(store.load(QStringLiteral("1@2")).has_value());
        const std::uint64_t highBit = std::numeric_limits<std::uint64_t>::max() - 5;
        ASSERT_TRUE(store.save(QStringLiteral("1@2"), { { "A2", 45000.25, highBit }, { "A10", 45000.5, 7 } }));
        ASSERT_TRUE(store.save(QStringLiteral("3@4"), { { "T1", 1.0, 1 } }));
    }
    RecordStateStore store(file());
    EXPECT_EQ(store.opened(), RecordStateStore::Opened::Existing);
    const std::optional<PairState> state = store.load(QStringLiteral("1@2"));
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->size(), 2u);
    ASSERT_NE(state->find("A2"), nullptr);
    EXPECT_EQ(state->find("A2")->stamp, 45000.25);
    EXPECT_EQ(state->find("A2")->digest, std::numeric_limits<std::uint64_t>::max() - 5);
    EXPECT_EQ(state->find("A10")->digest, 7u);
    EXPECT_EQ(state->find("A1"), nullptr);

    // A save replaces the pair's state and leaves the other pairs alone.
    ASSERT_TRUE(store.save(QStringLiteral("1@2"), { { "A3", 2.0, 2 } }));
    EXPECT_EQ(store.load(QStringLiteral("1@2"))->size(), 1u);
    EXPECT_NE(store.load(QStringLiteral("1@2"))->find("A3"), nullptr);
    EXPECT_EQ(store.load(QStringLiteral("3@4"))->size(), 1u);
    // An empty state is a state: both sides held nothing.
    ASSERT_TRUE(store.save(QStringLiteral("5@6"), {}));
    EXPECT_TRUE(store.load(QStringLiteral("5@6")).has_value());

    EXPECT_EQ(QFile::permissions(file())
            & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
        QFileDevice::Permissions());
}

// A save writes only what differs from the saved state; what is read back
// is exactly the new state: kept, changed, added and dropped keys, keys with
// bytes above 0x7f (ordered as SQLite orders blobs), and of two entries with
// one key the later. Several pairs are saved in one transaction.
TEST_F(RecordStateStoreTest, ASaveOverAnEarlierStateLeavesExactlyTheNewState)
{
    RecordStateStore store(file());
    const std::string high = "A\xe9";
    ASSERT_TRUE(store.save(QStringLiteral("1@2"),
        { { "A1", 1.0, 1 }, { "A2", 2.0, 2 }, { high, 3.0, 3 }, { "Az", 4.0, 4 }, { "A5", 5.0, 5 } }));
    std::vector<PairStateSave> pairs;
    pairs.push_back({ QStringLiteral("1@2"),
        { { "Az", 4.0, 40 }, { "A1", 1.0, 1 }, { "A0", 0.5, 9 }, { high, 3.5, 3 }, { "A6", 6.0, 6 }, { "A6", 6.5, 7 } },
        "p1", "s1" });
    pairs.push_back({ QStringLiteral("3@4"), { { "T1", 1.0, 1 } }, "", "" });
    ASSERT_TRUE(store.saveAll(std::move(pairs)));

    const std::optional<PairState> state = store.load(QStringLiteral("1@2"));
    ASSERT_TRUE(state.has_value());
    struct Expected {
        std::string key;
        double stamp;
        std::uint64_t digest;
    };
    const std::vector<Expected> expected
        = { { "A0", 0.5, 9 }, { "A1", 1.0, 1 }, { "A6", 6.5, 7 }, { "Az", 4.0, 40 }, { high, 3.5, 3 } };
    EXPECT_EQ(state->size(), expected.size());
    for (const Expected& e : expected) {
        const StateEntry* found = state->find(e.key);
        ASSERT_NE(found, nullptr) << e.key;
        EXPECT_EQ(found->stamp, e.stamp) << e.key;
        EXPECT_EQ(found->digest, e.digest) << e.key;
    }
    for (const char* dropped : { "A2", "A5" })
        EXPECT_EQ(state->find(dropped), nullptr) << dropped;
    EXPECT_EQ(state->primaryMark(), "p1");
    EXPECT_EQ(state->secondaryMark(), "s1");
    const std::optional<PairState> other = store.load(QStringLiteral("3@4"));
    EXPECT_EQ(other->size(), 1u);
    EXPECT_EQ(other->primaryMark(), "");

    // An undo's records leave the state, and the side it changed takes its
    // new mark; the other records and the other side's mark stay.
    ASSERT_TRUE(store.forgetRecords({ { QStringLiteral("1@2"), { "A0", "A1", "A404" }, "", "s2" },
        { QStringLiteral("3@4"), { "T1" }, "", "" }, { QStringLiteral("no@pair"), { "A1" }, "x", "y" } }));
    const std::optional<PairState> after = store.load(QStringLiteral("1@2"));
    EXPECT_EQ(after->size(), expected.size() - 2);
    EXPECT_EQ(after->find("A0"), nullptr);
    EXPECT_NE(after->find("A6"), nullptr);
    EXPECT_EQ(after->primaryMark(), "p1");
    EXPECT_EQ(after->secondaryMark(), "s2");
    EXPECT_EQ(store.load(QStringLiteral("3@4"))->size(), 0u);
}

// A state file kept before sync marks: its states read as unmarked, and a
// save gives them marks.
TEST_F(RecordStateStoreTest, AFileFromBeforeSyncMarksReadsAsUnmarkedAndTakesMarks)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                  "CREATE TABLE pairs(id INTEGER PRIMARY KEY, section TEXT NOT NULL UNIQUE, saved TEXT);"
                  "CREATE TABLE records(pair INTEGER NOT NULL, key BLOB NOT NULL, stamp REAL NOT NULL,"
                  " digest INTEGER NOT NULL, PRIMARY KEY(pair, key)) WITHOUT ROWID;"
                  "INSERT INTO pairs VALUES(1, '1@2', '2026-01-01T00:00:00Z');"
                  "INSERT INTO records VALUES(1, CAST('A1' AS BLOB), 1.0, 1);",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);

    RecordStateStore store(file());
    ASSERT_EQ(store.opened(), RecordStateStore::Opened::Existing);
    std::optional<PairState> state = store.load(QStringLiteral("1@2"));
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->size(), 1u);
    EXPECT_EQ(state->primaryMark(), "");
    EXPECT_EQ(state->secondaryMark(), "");
    EXPECT_EQ(state->lastSync(), "");
    ASSERT_TRUE(store.save(QStringLiteral("1@2"), { { "A1", 1.0, 1 } }, "m1", "m2"));
    state = store.load(QStringLiteral("1@2"));
    EXPECT_EQ(state->primaryMark(), "m1");
    EXPECT_EQ(state->secondaryMark(), "m2");
}

// The moment of the sync that made a state is saved in the same commit; a
// save without one (an analysis that found both sides identical) keeps it.
TEST_F(RecordStateStoreTest, TheSyncsMomentIsKeptUntilAnotherSyncSavesItsOwn)
{
    RecordStateStore store(file());
    const auto saveWith = [&store](std::string lastSync) {
        std::vector<PairStateSave> pairs;
        pairs.push_back(
            PairStateSave { QStringLiteral("1@2"), { { "A1", 1.0, 1 } }, "m1", "m2", {}, {}, {}, lastSync });
        return store.saveAll(std::move(pairs));
    };
    ASSERT_TRUE(saveWith("46000.5"));
    EXPECT_EQ(store.load(QStringLiteral("1@2"), true)->lastSync(), "46000.5");
    ASSERT_TRUE(saveWith(""));
    EXPECT_EQ(store.load(QStringLiteral("1@2"))->lastSync(), "46000.5");
    ASSERT_TRUE(saveWith("46001.25"));
    EXPECT_EQ(store.load(QStringLiteral("1@2"), true)->lastSync(), "46001.25");
    EXPECT_EQ(RecordStateStore(file()).load(QStringLiteral("1@2"))->lastSync(), "46001.25");
}

// Each record's base version is kept with the state: only the version the
// state's digest names, read back whole whether or not it was compressed; a
// state saved without them (an older version) gets them all at the next
// save that can read the records, and a record dropped takes its base along.
TEST_F(RecordStateStoreTest, KeepsEachRecordsBaseVersionWithTheState)
{
    const std::string shortRecord = "\x07\x05short";
    const std::string longRecord = "\x07\x90\x4e" + std::string(10000, 'n'); // field 7: 10,000 bytes
    std::map<std::string, std::string> records { { "A1", shortRecord }, { "A2", longRecord }, { "A3", "\x07\x01x" } };
    const RecordReader reader = [&records](const std::string& key) -> std::optional<std::string> {
        const auto it = records.find(key);
        return it == records.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    const auto entry = [&records](const char* key) { return StateEntry { key, 1.0, recordDigest(records.at(key)) }; };
    RecordStateStore store(file());
    ASSERT_TRUE(store.saveAll({ PairStateSave { QStringLiteral("1@2"), { entry("A1"), entry("A2") }, "m", "m" } }));
    EXPECT_FALSE(store.loadBase(QStringLiteral("1@2"), "A1", recordDigest(shortRecord)).has_value())
        << "saved without a reader: no base";

    ASSERT_TRUE(store.saveAll(
        { PairStateSave { QStringLiteral("1@2"), { entry("A1"), entry("A2") }, "m", "m", {}, {}, reader } }));
    EXPECT_EQ(store.loadBase(QStringLiteral("1@2"), "A1", recordDigest(shortRecord)), shortRecord);
    EXPECT_EQ(store.loadBase(QStringLiteral("1@2"), "A2", recordDigest(longRecord)), longRecord);
    EXPECT_FALSE(store.loadBase(QStringLiteral("1@2"), "A1", 12345).has_value()) << "not the state's version";
    EXPECT_FALSE(store.loadBase(QStringLiteral("3@4"), "A1", recordDigest(shortRecord)).has_value());

    // A record the reader finds changed since the analysis gets no base; a
    // record dropped from the state loses its base.
    records["A3"] = "\x07\x01y";
    ASSERT_TRUE(store.saveAll({ PairStateSave { QStringLiteral("1@2"),
        { entry("A2"), StateEntry { "A3", 1.0, recordDigest("\x07\x01x") } }, "m", "m", {}, {}, reader } }));
    EXPECT_FALSE(store.loadBase(QStringLiteral("1@2"), "A3", recordDigest("\x07\x01x")).has_value());
    EXPECT_FALSE(store.loadBase(QStringLiteral("1@2"), "A1", recordDigest(shortRecord)).has_value());

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt* rows = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*), max(length(data)) FROM bases", -1, &rows, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(rows), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(rows, 0), 1) << "only A2's base is left";
    EXPECT_LT(sqlite3_column_int(rows, 1), 1000) << "a long record is kept compressed";
    sqlite3_finalize(rows);
    sqlite3_close(db);
}

// Closing keeps a small write-ahead log for the next run (copying it back
// would cost flushes every run) and copies a large one back into the file.
TEST_F(RecordStateStoreTest, ClosingKeepsASmallLogAndCopiesBackALargeOne)
{
    const QString log = file() + QStringLiteral("-wal");
    {
        RecordStateStore store(file());
        ASSERT_TRUE(store.save(QStringLiteral("1@2"), { { "A1", 1.0, 1 } }));
    }
    ASSERT_TRUE(QFile::exists(log));
    EXPECT_LE(QFileInfo(log).size(), KeptLogLimit);

    std::vector<StateEntry> many;
    for (int i = 0; i < 200'000; ++i)
        many.push_back({ "A" + std::to_string(1'000'000 + i), 45000.0 + i, static_cast<std::uint64_t>(i) });
    {
        RecordStateStore store(file());
        ASSERT_TRUE(store.save(QStringLiteral("3@4"), std::move(many)));
        ASSERT_GT(QFileInfo(log).size(), KeptLogLimit);
    }
    EXPECT_FALSE(QFile::exists(log) && QFileInfo(log).size() > 0) << "the large log was kept";
    RecordStateStore store(file());
    EXPECT_EQ(store.load(QStringLiteral("3@4"))->size(), 200'000u);
    EXPECT_EQ(store.load(QStringLiteral("1@2"))->size(), 1u);
}

TEST_F(RecordStateStoreTest, ADamagedFileIsSetAsideNotOverwritten)
{
    {
        QFile damaged(file());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(4096, 'x'));
    }
    {
        RecordStateStore store(file());
        EXPECT_EQ(store.opened(), RecordStateStore::Opened::Replaced);
        EXPECT_EQ(store.setAsidePath(), file() + QStringLiteral(".damaged"));
        EXPECT_TRUE(store.save(QStringLiteral("1@2"), { { "A1", 1.0, 1 } }));
    }
    {
        QFile again(file());
        ASSERT_TRUE(again.open(QIODevice::WriteOnly | QIODevice::Truncate));
        again.write(QByteArray(4096, 'y'));
    }
    QFile::remove(file() + QStringLiteral("-wal"));
    QFile::remove(file() + QStringLiteral("-shm"));
    RecordStateStore store(file());
    EXPECT_EQ(store.setAsidePath(), file() + QStringLiteral(".damaged-2"));
    QFile first(file() + QStringLiteral(".damaged"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), QByteArray(4096, 'x'));
}

// The analysis with a state: a table of one-sided and two-sided records,
// once with a state that speaks of both databases as they are (trusted), and
// once with one that does not (a side replaced since): then nothing is
// deleted, what would have been is counted, and an edit that kept its stamp
// is a conflict.
TEST(AnalysisWithState, TheStateTellsDeletedFromNewAndMarksConflicts)
{
    const auto sync = [](std::string key, std::string stamp, std::uint64_t digest) {
        return SyncData { std::move(key), std::move(stamp), 1, digest };
    };
    const PairState state({ { "A1", 100.5, 11 }, { "A2", 100.5, 22 }, { "A3", 100.5, 33 }, { "A4", 100.5, 44 },
        { "A6", 100.5, 66 }, { "A9", 100.5, 90 }, { "A10", 100.5, 100 } });
    struct Expected {
        const char* primary;
        Direction direction;
        const char* secondary;
        Conflict conflict;
    };
    struct Case {
        bool trusted;
        std::vector<Expected> rows;
        std::int32_t identical;
        std::int64_t notDeleted;
    };
    const Case cases[] = {
        { true,
            {
                { "A1", Direction::Delete, "", Conflict::None },
                { "A2", Direction::ToSecondary, "", Conflict::None },
                { "A5", Direction::ToSecondary, "", Conflict::None },
                { "A4", Direction::ToPrimary, "A4", Conflict::BothChanged },
                { "A6", Direction::ToPrimary, "A6", Conflict::None },
                { "A7", Direction::Ignore, "A7", Conflict::SameStampContent },
                { "A9", Direction::ToPrimary, "A9", Conflict::None },
                { "A10", Direction::ToSecondary, "A10", Conflict::None },
                { "", Direction::Delete, "A3", Conflict::None },
            },
            2, 0 },
        { false,
            {
                { "A1", Direction::ToSecondary, "", Conflict::None },
                { "A2", Direction::ToSecondary, "", Conflict::None },
                { "A5", Direction::ToSecondary, "", Conflict::None },
                { "A4", Direction::ToPrimary, "A4", Conflict::BothChanged },
                { "A6", Direction::ToPrimary, "A6", Conflict::None },
                { "A7", Direction::Ignore, "A7", Conflict::SameStampContent },
                { "A9", Direction::Ignore, "A9", Conflict::SameStampContent },
                { "A10", Direction::Ignore, "A10", Conflict::SameStampContent },
                { "", Direction::ToPrimary, "A3", Conflict::None },
            },
            4, 2 },
    };
    for (const Case& c : cases) {
        RecordCollection primary;
        RecordCollection secondary;
        primary.add(sync("A1", "100.5", 11)); // in the state, unchanged: deleted in the secondary
        primary.add(sync("A2", "100,75", 23)); // in the state, edited: copied back
        primary.add(sync("A5", "50.5", 55)); // not in the state, very old: new
        primary.add(sync("A4", "101.5", 45)); // both sides edited: conflict
        secondary.add(sync("A4", "102.5", 46));
        primary.add(sync("A6", "100.5", 66)); // only the secondary edited: no conflict
        secondary.add(sync("A6", "103.5", 67));
        primary.add(sync("A7", "100.5", 70)); // equal stamps, different contents, neither the state's
        secondary.add(sync("A7", "100.5", 71));
        primary.add(sync("A8", "100.5", 80)); // equal: agreed
        secondary.add(sync("A8", "100.5", 80));
        primary.add(sync("A9", "100.5", 90)); // the secondary edited, keeping the stamp
        secondary.add(sync("A9", "100.5", 91));
        primary.add(sync("A10", "100.5", 101)); // the primary edited, keeping the stamp
        secondary.add(sync("A10", "100.5", 100));
        secondary.add(sync("A3", "100.5", 33)); // deleted in the primary

        AnalysisRules rules;
        rules.smartDelete = true;
        rules.lastSyncDays[1] = 1000; // the date rule would delete every one-sided record
        rules.states[1] = &state;
        rules.trusted[1] = c.trusted;
        DetailsGrid details;
        AnalysisCounts counts;
        AnalysisFindings findings;
        test::ScriptedUserInterface ui;
        analyzeRecords(primary, secondary, rules, details, counts, ui, &findings);

        ASSERT_EQ(details.rows.size(), c.rows.size()) << "trusted " << c.trusted;
        for (std::size_t i = 0; i < details.rows.size(); ++i) {
            const DetailsRow& row = details.rows[i];
            EXPECT_EQ(recordCellText(row, RecordSide::Primary), c.rows[i].primary) << i << " trusted " << c.trusted;
            EXPECT_EQ(row.direction, c.rows[i].direction) << i << " trusted " << c.trusted;
            EXPECT_EQ(recordCellText(row, RecordSide::Secondary), c.rows[i].secondary) << i << " trusted " << c.trusted;
            EXPECT_EQ(row.conflict, c.rows[i].conflict) << i << " trusted " << c.trusted;
        }
        EXPECT_EQ(counts.IdenticalCount, c.identical) << "trusted " << c.trusted;
        EXPECT_EQ(findings.notDeleted[1], c.notDeleted) << "trusted " << c.trusted;
        ASSERT_EQ(findings.agreed[1].size(), 1u);
        EXPECT_EQ(findings.agreed[1][0].key, "A8");
        EXPECT_EQ(findings.agreed[1][0].stamp, 100.5);
        EXPECT_EQ(findings.agreed[1][0].digest, 80u);
    }
}

} // namespace
} // namespace corvane
