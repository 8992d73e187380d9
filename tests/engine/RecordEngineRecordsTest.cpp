/*
 * Tests RecordEngine's record and dictionary operations on a real data file. It covers ordered
 * next-record scans and keyed reads, puts and deletes with their record counts, and argument
 * checks. It also covers batches with commit, rollback and the implicit commit on close or engine
 * destruction, and durability checked through file copies and raw SQLite. Several tests compare
 * one handle's view with a second handle or a second engine, to separate what a batch sees from
 * what is committed.
 */
#include "EngineTest.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace corvane::test {
namespace {

class RecordEngineRecordsTest : public EngineTest {
protected:
    std::string keyOf(int i)
    {
        char text[16];
        // Padded to five digits so bytewise key order matches numeric order; for example k00099
        // sorts before k00100.
        std::snprintf(text, sizeof text, "k%05d", i);
        return text;
    }

    void putMany(EngineHandle handle, int count)
    {
        // The whole loop runs in one batch. An ASSERT failing here returns only from this helper,
        // and the calling test carries on.
        ASSERT_EQ(engine.VmxBeginBatch(handle), Vmx::Ok);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(engine.VmxPut(handle, keyOf(i), appointment("rec " + std::to_string(i)), Vmx::PutAddOrReplace),
                Vmx::Ok);
        ASSERT_EQ(engine.VmxCommitBatch(handle), Vmx::Ok);
    }

    std::int32_t countOf(RecordEngine& on, EngineHandle handle)
    {
        VmxInfoRecord info;
        EXPECT_EQ(on.VmxInfo(handle, info), Vmx::Ok);
        // The count comes from VmxInfo rather than from a scan, so it checks the engine's own
        // bookkeeping.
        return info.RecordCount;
    }
    std::int32_t countOf(EngineHandle handle) { return countOf(engine, handle); }

    EngineResult getNext(EngineHandle handle, std::string& recordKey, RecordData& data)
    {
        std::string key;
        return engine.VmxGet(handle, 0, Vmx::GetNext, key, {}, recordKey, data);
    }

    EngineResult getEqual(EngineHandle handle, std::string key, RecordData& data)
    {
        std::string recordKey;
        return engine.VmxGet(handle, 0, Vmx::GetEqual, key, {}, recordKey, data);
    }

    // A copy of the data file as it lies on disk now, opened by a fresh engine.
    std::vector<std::string> keysOnDisk(const std::string& data)
    {
        // QFile::copy will not overwrite an existing file, so each call gets a new numbered name
        // under copy/.
        const auto copy = path(QStringLiteral("copy/") + QString::number(++copies_) + QStringLiteral(".isd"));
        // The folder has to exist before the copy, because QFile::copy does not create it.
        QDir().mkpath(path(QStringLiteral("copy")));
        EXPECT_TRUE(QFile::copy(QString::fromStdString(data), copy));
        // A separate engine opens the copy, so nothing held in the test's own engine can make keys
        // appear.
        RecordEngine fresh;
        EngineHandle handle = 0;
        EXPECT_EQ(fresh.VmxOpen(copy.toStdString(), 0, Vmx::OpenReadOnly, handle), Vmx::Ok);
        return scanAll(fresh, handle).keys;
    }

private:
    int copies_ = 0;
};

TEST_F(RecordEngineRecordsTest, NextRecordReadsWalkTheKeysInBytewiseOrder)
{
    const auto handle = createAndOpen(file());
    // Numeric strings that sort bytewise rather than by value ("10" < "1001" < "9"), case pairs,
    // multi-byte UTF-8, a control byte and an embedded NUL.
    std::vector<std::string> keys { "9", "10", "1001", "B", "a", "A", "\xc3\xa9t\xc3\xa9", "a\x01",
        std::string("z\0y", 3) };
    for (const auto& key : keys)
        ASSERT_EQ(engine.VmxPut(handle, key, appointment("text of " + key), Vmx::PutAddOrReplace), Vmx::Ok);
    std::sort(keys.begin(), keys.end()); // std::string compares bytes as unsigned char

    const auto scan = scanAll(handle);
    EXPECT_EQ(scan.keys, keys);
    EXPECT_EQ(scan.end, Vmx::EndOfRecords);
    for (std::size_t i = 0; i < scan.keys.size(); ++i)
        EXPECT_EQ(fieldOf(handle, scan.data[i], 7), "text of " + scan.keys[i]);

    std::string key;
    RecordData data;
    // Once a walk reaches EndOfRecords, another next-record read answers EndOfRecords again.
    EXPECT_EQ(getNext(handle, key, data), Vmx::EndOfRecords) << "the end stays the end";
}

TEST_F(RecordEngineRecordsTest, NextRecordNeedsAPositionAndAnEmptyFileEndsAtOnce)
{
    const auto handle = createAndOpen(file());
    std::string key;
    RecordData data;
    // A fresh handle has no position until VmxBOF, so its first next-record read answers
    // NotPositioned.
    EXPECT_EQ(getNext(handle, key, data), Vmx::NotPositioned);
    EXPECT_EQ(engine.VmxBOF(handle, 0), Vmx::Ok);
    EXPECT_EQ(getNext(handle, key, data), Vmx::EndOfRecords);
}

TEST_F(RecordEngineRecordsTest, ScanOfManyRecordsReturnsEachOnceInOrder)
{
    const auto handle = createAndOpen(file());
    putMany(handle, 2600); // several read-ahead blocks
    const auto scan = scanAll(handle);
    ASSERT_EQ(scan.keys.size(), 2600u);
    for (int i = 0; i < 2600; ++i)
        ASSERT_EQ(scan.keys[static_cast<std::size_t>(i)], keyOf(i));
    EXPECT_EQ(scan.end, Vmx::EndOfRecords);
    EXPECT_EQ(countOf(handle), 2600);
}

TEST_F(RecordEngineRecordsTest, WritesDuringAScanAreSeenByTheRestOfIt)
{
    const auto data = file();
    const auto handle = createAndOpen(data);
    EngineHandle other = 0; // a second handle on the same file
    putMany(handle, 1500);
    // The second handle opens on the same engine after putMany has committed.
    ASSERT_EQ(engine.VmxOpen(data, 0, Vmx::OpenReadOnly, other), Vmx::Ok);

    ASSERT_EQ(engine.VmxBOF(handle, 0), Vmx::Ok);
    ASSERT_EQ(engine.VmxBOF(other, 0), Vmx::Ok);
    std::string key;
    RecordData record;
    // i runs from 0 to 600 inclusive, so after 601 reads both handles are positioned on
    // keyOf(600).
    for (int i = 0; i <= 600; ++i) {
        ASSERT_EQ(getNext(handle, key, record), Vmx::Ok);
        ASSERT_EQ(getNext(other, key, record), Vmx::Ok);
    }
    ASSERT_EQ(key, keyOf(600));
    // Edits land right after the position and at the end: 601 is deleted, "k00600x" is inserted
    // (it sorts between k00600 and k00601), 602 is replaced and the last key 1499 is deleted.
    ASSERT_EQ(engine.VmxDelete(handle, keyOf(601)), Vmx::Ok);
    ASSERT_EQ(engine.VmxPut(handle, keyOf(600) + "x", appointment("inserted"), Vmx::PutAddOrReplace), Vmx::Ok);
    ASSERT_EQ(engine.VmxPut(handle, keyOf(602), appointment("replaced"), Vmx::PutAddOrReplace), Vmx::Ok);
    ASSERT_EQ(engine.VmxDelete(handle, keyOf(1499)), Vmx::Ok);

    for (const auto h : { handle, other }) {
        std::vector<std::string> rest;
        EngineResult result = Vmx::Ok;
        while ((result = getNext(h, key, record)) == Vmx::Ok) {
            if (key == keyOf(602)) {
                EXPECT_EQ(fieldOf(h, record, 7), "replaced");
            }
            rest.push_back(key);
        }
        EXPECT_EQ(result, Vmx::EndOfRecords);
        // 1500 keys minus the 601 already read leaves 899. The two deletes remove 2 and the insert
        // adds 1, so 898 remain for each handle.
        ASSERT_EQ(rest.size(), 1500u - 601u - 2u + 1u) << "handle " << h;
        EXPECT_EQ(rest[0], keyOf(600) + "x");
        EXPECT_EQ(rest[1], keyOf(602));
        // With 1499 deleted, the walk ends at 1498.
        EXPECT_EQ(rest.back(), keyOf(1498));
    }
}

TEST_F(RecordEngineRecordsTest, NoLockIsHeldBetweenReads)
{
    const auto data = file();
    const auto writer = createAndOpen(data);
    putMany(writer, 2000);
    // The writer closes before the scan, so any lock held during the scan can come only from the
    // reader.
    ASSERT_EQ(engine.VmxClose(writer), Vmx::Ok);
    EngineHandle reader = 0;
    ASSERT_EQ(engine.VmxOpen(data, 0, Vmx::OpenReadOnly, reader), Vmx::Ok);
    ASSERT_EQ(engine.VmxBOF(reader, 0), Vmx::Ok);
    std::string key;
    RecordData record;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(getNext(reader, key, record), Vmx::Ok);

    // A writer elsewhere commits at once (no waiting) in the middle of the scan.
    RawConnection foreign(data);
    // With busy_timeout 0, any lock conflict with the reader makes exec fail at once with
    // SQLITE_BUSY instead of waiting. k99999 sorts after every k0xxxx key.
    EXPECT_EQ(foreign.exec("PRAGMA busy_timeout = 0; BEGIN IMMEDIATE; "
                           "INSERT INTO records(key, data) VALUES(CAST('k99999' AS BLOB), x''); COMMIT;"),
        SQLITE_OK);
    EngineResult result = Vmx::Ok;
    std::size_t rest = 0;
    while ((result = getNext(reader, key, record)) == Vmx::Ok)
        ++rest;
    EXPECT_EQ(result, Vmx::EndOfRecords);
    // 2000 keys minus the 3 already read gives 1997. The foreign insert may or may not be reached,
    // so only a lower bound is checked.
    EXPECT_GE(rest, 1997u);
}

TEST_F(RecordEngineRecordsTest, KeyedReadFindsTheRecordAndPositionsAfterIt)
{
    const auto handle = createAndOpen(file());
    putMany(handle, 800);
    std::string key = keyOf(700);
    std::string recordKey;
    RecordData data;
    ASSERT_EQ(engine.VmxGet(handle, 0, Vmx::GetEqual, key, {}, recordKey, data), Vmx::Ok);
    EXPECT_EQ(recordKey, keyOf(700));
    EXPECT_EQ(fieldOf(handle, data, 7), "rec 700");
    // A keyed read positions the handle after the record it found, so the next read continues at
    // 701.
    ASSERT_EQ(getNext(handle, recordKey, data), Vmx::Ok);
    EXPECT_EQ(recordKey, keyOf(701));

    EXPECT_EQ(getEqual(handle, "k99999", data), Vmx::NotFound);
    EXPECT_EQ(getEqual(handle, "", data), Vmx::BadArgument);
    // Both the miss and the empty key failed before this, and neither moved the position.
    ASSERT_EQ(getNext(handle, recordKey, data), Vmx::Ok) << "a failed keyed read keeps the position";
    EXPECT_EQ(recordKey, keyOf(702));
    std::string unused;
    // A get mode value the engine does not recognise is refused as a bad argument.
    EXPECT_EQ(engine.VmxGet(handle, 0, 16387, key, {}, unused, data), Vmx::BadArgument);
}

TEST_F(RecordEngineRecordsTest, PutAddsOrReplacesAndTheCountFollows)
{
    const auto data = file();
    const auto handle = createAndOpen(data);
    struct Step {
        const char* what;
        std::function<EngineResult()> call;
        EngineResult expected;
        std::int32_t count;
    };
    const std::vector<Step> steps {
        { "add 1", [&] { return engine.VmxPut(handle, "1", appointment("one"), Vmx::PutAddOrReplace); }, Vmx::Ok, 1 },
        { "add 2", [&] { return engine.VmxPut(handle, "2", appointment("two"), Vmx::PutAddOrReplace); }, Vmx::Ok, 2 },
        { "replace 1", [&] { return engine.VmxPut(handle, "1", appointment("uno"), Vmx::PutAddOrReplace); }, Vmx::Ok,
            2 },
        { "delete 2", [&] { return engine.VmxDelete(handle, "2"); }, Vmx::Ok, 1 },
        { "delete 2 again", [&] { return engine.VmxDelete(handle, "2"); }, Vmx::NotFound, 1 },
        { "empty key", [&] { return engine.VmxPut(handle, "", appointment("x"), Vmx::PutAddOrReplace); },
            Vmx::BadArgument, 1 },
        { "malformed data", [&] { return engine.VmxPut(handle, "3", RecordData("\x06\x09x"), Vmx::PutAddOrReplace); },
            Vmx::BadArgument, 1 },
        { "unknown mode", [&] { return engine.VmxPut(handle, "3", appointment("x"), 1); }, Vmx::BadArgument, 1 },
        { "delete empty key", [&] { return engine.VmxDelete(handle, ""); }, Vmx::BadArgument, 1 },
        { "add empty record", [&] { return engine.VmxPut(handle, "4", RecordData(), Vmx::PutAddOrReplace); }, Vmx::Ok,
            2 },
    };
    // After every step, including the failed ones that must change nothing, the VmxInfo count and
    // a raw count of the records table must both match the expected value.
    for (const auto& step : steps) {
        EXPECT_EQ(step.call(), step.expected) << step.what;
        EXPECT_EQ(countOf(handle), step.count) << step.what;
        EXPECT_EQ(rawCount(data, "records"), step.count) << step.what;
    }
    RecordData read;
    ASSERT_EQ(getEqual(handle, "1", read), Vmx::Ok);
    // Compares raw RecordData with a fresh build, relying on the codec giving identical bytes for
    // the same fields.
    EXPECT_EQ(read, appointment("uno")) << "the record comes back byte for byte";
    ASSERT_EQ(engine.VmxClose(handle), Vmx::Ok);
    EngineHandle reopened = 0;
    ASSERT_EQ(engine.VmxOpen(data, 0, Vmx::OpenReadOnly, reopened), Vmx::Ok);
    // After reopening read-only, the count still includes the empty record under key 4.
    EXPECT_EQ(countOf(reopened), 2);
}

TEST_F(RecordEngineRecordsTest, FieldFetchChecksItsArguments)
{
    const auto handle = createAndOpen(file());
    const auto data = appointment("text", "45123.25");
    std::string value = "stale";
    EXPECT_EQ(engine.VmxFetchField(handle, "", data, 6, "$", value), Vmx::Ok);
    EXPECT_EQ(value, "45123.25");
    EXPECT_EQ(engine.VmxFetchField(handle, "", data, 9, "$", value), Vmx::Ok);
    EXPECT_EQ(value, "") << "a field the record lacks";
    EXPECT_EQ(engine.VmxFetchField(handle, "", data, 0, "$", value), Vmx::BadArgument);
    EXPECT_EQ(engine.VmxFetchField(handle, "", data, 1000, "$", value), Vmx::BadArgument);
    // Only the "$" format is accepted; "#" is refused.
    EXPECT_EQ(engine.VmxFetchField(handle, "", data, 6, "#", value), Vmx::BadArgument);
    // Malformed record bytes answer Corrupt, which is distinct from the BadArgument given for bad
    // field numbers or formats.
    EXPECT_EQ(engine.VmxFetchField(handle, "", RecordData("\x06\x40short"), 6, "$", value), Vmx::Corrupt);
}

TEST_F(RecordEngineRecordsTest, EveryWriteIsOnDiskWhenItsCallReturns)
{
    const auto data = file();
    const auto handle = createAndOpen(data);
    ASSERT_EQ(engine.VmxPut(handle, "1", appointment("one"), Vmx::PutAddOrReplace), Vmx::Ok);
    ASSERT_EQ(engine.VmxPut(handle, "2", appointment("two"), Vmx::PutAddOrReplace), Vmx::Ok);
    // keysOnDisk reads a byte copy through another engine, so only what has reached the file
    // counts.
    EXPECT_EQ(keysOnDisk(data), std::vector<std::string>({ "1", "2" }));
    ASSERT_EQ(engine.VmxDelete(handle, "1"), Vmx::Ok);
    EXPECT_EQ(keysOnDisk(data), std::vector<std::string>({ "2" }));
    // Dictionary writes go into the same file, and the copy below checks them the same way.
    ASSERT_EQ(engine.VmxWriteDict(handle, "~1", "45000.5|Subject one"), Vmx::Ok);
    const auto copy = path(QStringLiteral("dict-copy.isd")).toStdString();
    ASSERT_TRUE(QFile::copy(QString::fromStdString(data), QString::fromStdString(copy)));
    RecordEngine fresh;
    EngineHandle copied = 0;
    ASSERT_EQ(fresh.VmxOpen(copy, 0, Vmx::OpenReadOnly, copied), Vmx::Ok);
    std::string value;
    EXPECT_EQ(fresh.VmxReadDict(copied, "~1", value, Vmx::DictExact), Vmx::Ok);
    EXPECT_EQ(value, "45000.5|Subject one");
    VmxInfoRecord info;
    EXPECT_EQ(fresh.VmxInfo(copied, info), Vmx::Ok);
    EXPECT_EQ(info.RecordCount, 1);
    // Once the calls have returned, no rollback journal remains beside the file.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(data + "-journal")));
}

TEST_F(RecordEngineRecordsTest, BatchIsSeenOutsideOnlyOnceCommitted)
{
    const auto data = file();
    const auto handle = createAndOpen(data);
    ASSERT_EQ(engine.VmxPut(handle, "0", appointment("before"), Vmx::PutAddOrReplace), Vmx::Ok);
    RecordEngine outside;
    EngineHandle reader = 0;
    // A second engine acts as an outside reader, opened before the batch begins.
    ASSERT_EQ(outside.VmxOpen(data, 0, Vmx::OpenReadOnly, reader), Vmx::Ok);

    ASSERT_EQ(engine.VmxBeginBatch(handle), Vmx::Ok);
    for (int i = 1; i <= 300; ++i)
        ASSERT_EQ(engine.VmxPut(handle, keyOf(i), appointment("batched"), Vmx::PutAddOrReplace), Vmx::Ok);
    ASSERT_EQ(engine.VmxDelete(handle, "0"), Vmx::Ok);
    // Inside the batch, the writing handle already counts the 300 new records and no longer sees
    // "0".
    EXPECT_EQ(countOf(handle), 300) << "the batch sees its own writes";
    EXPECT_EQ(scanAll(handle).keys.size(), 300u);
    // The outside engine still sees only the committed record.
    EXPECT_EQ(countOf(outside, reader), 1);
    EXPECT_EQ(scanAll(outside, reader).keys, std::vector<std::string>({ "0" }));

    ASSERT_EQ(engine.VmxCommitBatch(handle), Vmx::Ok);
    // After the commit, the outside handle and a copy of the file both see all 300 records.
    EXPECT_EQ(countOf(outside, reader), 300);
    EXPECT_EQ(scanAll(outside, reader).keys.size(), 300u);
    EXPECT_EQ(keysOnDisk(data).size(), 300u);
}

TEST_F(RecordEngineRecordsTest, CloseCommitsAnOpenBatch)
{
    const auto data = file();
    const auto handle = createAndOpen(data);
    ASSERT_EQ(engine.VmxBeginBatch(handle), Vmx::Ok);
    ASSERT_EQ(engine.VmxPut(handle, "1", appointment("one"), Vmx::PutAddOrReplace), Vmx::Ok);
    ASSERT_EQ(engine.VmxWriteDict(handle, "ID", "A42"), Vmx::Ok);
    // Closing with a batch open commits it, so the record reaches the file.
    ASSERT_EQ(engine.VmxClose(handle), Vmx::Ok);
    EXPECT_EQ(rawCount(data, "records"), 1);
    EXPECT_EQ(keysOnDisk(data), std::vector<std::string>({ "1" }));
}

TEST_F(RecordEngineRecordsTest, EngineGoingAwayCommitsOpenBatches)
{
    const auto data = file();
    {
        // Destroying this engine with its batch still open commits the batch, as the check after
        // the block shows.
        RecordEngine shortLived;
        ASSERT_EQ(shortLived.VmxCreate(data, DataSetKind::Appointments), Vmx::Ok);
        EngineHandle handle = 0;
        ASSERT_EQ(shortLived.VmxOpen(data, 0, Vmx::OpenReadWrite, handle), Vmx::Ok);
        ASSERT_EQ(shortLived.VmxBeginBatch(handle), Vmx::Ok);
        ASSERT_EQ(shortLived.VmxPut(handle, "1", appointment("one"), Vmx::PutAddOrReplace), Vmx::Ok);
    }
    EXPECT_EQ(keysOnDisk(data), std::vector<std::string>({ "1" }));
}

TEST_F(RecordEngineRecordsTest, RolledBackBatchLeavesTheFileAsItWas)
{
    const auto data = file();
    const auto handle = createAndOpen(data);
    ASSERT_EQ(engine.VmxPut(handle, "1", appointment("one"), Vmx::PutAddOrReplace), Vmx::Ok);
    // The file bytes are captured after the first put and before the batch begins.
    const auto before = readBytes(data);
    ASSERT_EQ(engine.VmxBeginBatch(handle), Vmx::Ok);
    ASSERT_EQ(engine.VmxPut(handle, "2", appointment("two"), Vmx::PutAddOrReplace), Vmx::Ok);
    ASSERT_EQ(engine.VmxDelete(handle, "1"), Vmx::Ok);
    ASSERT_EQ(engine.VmxWriteDict(handle, "ID", "A42"), Vmx::Ok);
    // The rollback undoes the put, the delete and the dictionary write together.
    ASSERT_EQ(engine.VmxRollbackBatch(handle), Vmx::Ok);
    EXPECT_EQ(countOf(handle), 1);
    EXPECT_EQ(scanAll(handle).keys, std::vector<std::string>({ "1" }));
    std::string value;
    EXPECT_EQ(engine.VmxReadDict(handle, "ID", value, Vmx::DictExact), Vmx::NotFound);
    ASSERT_EQ(engine.VmxClose(handle), Vmx::Ok);
    // After close, the file is byte-identical to the earlier capture.
    EXPECT_EQ(readBytes(data), before);
}

TEST_F(RecordEngineRecordsTest, BatchCallsOutOfTurnAreRefused)
{
    const auto handle = createAndOpen(file());
    // Commit and rollback without an open batch are both refused.
    EXPECT_EQ(engine.VmxCommitBatch(handle), Vmx::BadArgument);
    EXPECT_EQ(engine.VmxRollbackBatch(handle), Vmx::BadArgument);
    ASSERT_EQ(engine.VmxBeginBatch(handle), Vmx::Ok);
    EXPECT_EQ(engine.VmxBeginBatch(handle), Vmx::BadArgument) << "batches do not nest";
    ASSERT_EQ(engine.VmxPut(handle, "1", appointment("one"), Vmx::PutAddOrReplace), Vmx::Ok);
    // The batch stays usable after the refused nested begin and commits its write.
    EXPECT_EQ(engine.VmxCommitBatch(handle), Vmx::Ok);
    EXPECT_EQ(countOf(handle), 1);
}

TEST_F(RecordEngineRecordsTest, DictionaryHoldsNamedTexts)
{
    const auto handle = createAndOpen(file());
    std::string value = "stale";
    // The literal 1 is what callers see for an absent entry. The case-mismatch check below expects
    // NotFound for the same situation.
    EXPECT_EQ(engine.VmxReadDict(handle, "ID", value, Vmx::DictExact), 1) << "absent entry answers 1";
    ASSERT_EQ(engine.VmxWriteDict(handle, "ID", "A1732"), Vmx::Ok);
    ASSERT_EQ(engine.VmxWriteDict(handle, "Write", "secret"), Vmx::Ok);
    ASSERT_EQ(engine.VmxWriteDict(handle, "~1001", "45000.5|Dentist"), Vmx::Ok);
    // Writing to an existing name replaces its value.
    ASSERT_EQ(engine.VmxWriteDict(handle, "~1001", "45001.5|Dentist again"), Vmx::Ok);
    // An empty value is kept as an entry, unlike an empty field value in a record, which removes
    // the field.
    ASSERT_EQ(engine.VmxWriteDict(handle, "Empty", ""), Vmx::Ok);
    EXPECT_EQ(engine.VmxReadDict(handle, "ID", value, Vmx::DictExact), Vmx::Ok);
    EXPECT_EQ(value, "A1732");
    EXPECT_EQ(engine.VmxReadDict(handle, "id", value, Vmx::DictExact), Vmx::NotFound) << "names are exact";
    EXPECT_EQ(engine.VmxReadDict(handle, "Empty", value, Vmx::DictExact), Vmx::Ok);
    EXPECT_EQ(value, "");
    // 0 is not an accepted read mode.
    EXPECT_EQ(engine.VmxReadDict(handle, "ID", value, 0), Vmx::BadArgument);
    EXPECT_EQ(engine.VmxReadDict(handle, "", value, Vmx::DictExact), Vmx::BadArgument);
    EXPECT_EQ(engine.VmxWriteDict(handle, "", "x"), Vmx::BadArgument);

    std::vector<std::pair<std::string, std::string>> entries;
    ASSERT_EQ(engine.VmxListDict(handle, entries), Vmx::Ok);
    // Entries come back sorted bytewise by name: "Empty" < "ID" < "Write" < "~1001", since '~'
    // sorts above the letters.
    const std::vector<std::pair<std::string, std::string>> expected { { "Empty", "" }, { "ID", "A1732" },
        { "Write", "secret" }, { "~1001", "45001.5|Dentist again" } };
    EXPECT_EQ(entries, expected);
    // Dictionary entries do not count toward RecordCount.
    EXPECT_EQ(countOf(handle), 0) << "dictionary entries are not records";
}

} // namespace
} // namespace corvane::test
