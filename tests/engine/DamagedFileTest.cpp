/*
 * Checks that RecordEngine refuses or reports damaged data files instead of treating them as
 * empty. makeHealthyFile writes 3000 appointments in one batch into an SQLite file with meta and
 * records tables. Each DamageCase then replaces or alters it, and the open test requires both open
 * modes to fail with an allowed result, leave the handle at 0 and leave the file's bytes as they
 * were. Other tests overwrite record pages, spoil one record's data, raise the stored count after
 * an open, and finally check that mixed writes keep the file sound.
 */
#include "EngineTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gmock/gmock.h>

#include <functional>

namespace corvane::test {
namespace {

// Large enough that the records fill many SQLite pages, so overwriting from page 6 onward hits
// record data.
constexpr int RecordCount = 3000;

// A data file of ours with enough records to span many pages.
void makeHealthyFile(const std::string& data)
{
    RecordEngine maker;
    ASSERT_EQ(maker.VmxCreate(data, DataSetKind::Appointments), Vmx::Ok);
    EngineHandle handle = 0;
    ASSERT_EQ(maker.VmxOpen(data, 0, Vmx::OpenReadWrite, handle), Vmx::Ok);
    ASSERT_EQ(maker.VmxBeginBatch(handle), Vmx::Ok);
    for (int i = 0; i < RecordCount; ++i) {
        const auto text = "Meeting about item " + std::to_string(i);
        // Keys run from 100000 to 102999 as decimal text, each with a distinct appointment text.
        ASSERT_EQ(maker.VmxPut(handle, std::to_string(100000 + i), appointment(text), Vmx::PutAddOrReplace), Vmx::Ok);
    }
    ASSERT_EQ(maker.VmxWriteDict(handle, "ID", "A77"), Vmx::Ok);
    ASSERT_EQ(maker.VmxClose(handle), Vmx::Ok);
}

class DamagedFileTest : public EngineTest {
protected:
    static void writeFile(const std::string& name, const QByteArray& bytes)
    {
        QFile f(QString::fromStdString(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    static int pageSizeOf(const QByteArray& bytes)
    {
        // Bytes 16 and 17 of an SQLite file header hold the page size, big-endian. A stored 1
        // stands for 65536, which does not fit in two bytes.
        const int size = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
        return size == 1 ? 65536 : size;
    }

    // Overwrites pages first.. to the end with a byte pattern no page holds.
    static void overwritePages(const std::string& data, int first)
    {
        auto bytes = readBytes(data);
        const int pageSize = pageSizeOf(bytes);
        // Pages are numbered from 1, so page first starts at (first - 1) * pageSize. With
        // 4096-byte pages, page 6 starts at byte 20480. The cast comes before the multiplication,
        // so the offset is computed in qsizetype.
        for (qsizetype at = static_cast<qsizetype>(first - 1) * pageSize; at < bytes.size(); ++at)
            bytes[at] = static_cast<char>(0xA5);
        writeFile(data, bytes);
    }
};

struct DamageCase {
    // fault names the generated test. make builds the damaged file at the given path.
    const char* fault;
    std::function<void(DamagedFileTest&, const std::string&)> make;
    std::vector<EngineResult> openResults; // what open may answer
};

class DamagedFileOpenTest : public DamagedFileTest, public ::testing::WithParamInterface<DamageCase> { };

TEST_P(DamagedFileOpenTest, OpenFailsWithAReasonAndChangesNothing)
{
    const auto data = file();
    GetParam().make(*this, data);
    // The bytes are read after the damage is made and before any open, so the final check covers
    // both modes.
    const auto before = readBytes(data);
    for (const auto mode : { Vmx::OpenReadWrite, Vmx::OpenReadOnly }) {
        EngineHandle handle = 0;
        const auto result = engine.VmxOpen(data, 0, mode, handle);
        EXPECT_THAT(GetParam().openResults, ::testing::Contains(result)) << "mode " << mode;
        // A failed open must leave the out handle at 0.
        EXPECT_EQ(handle, 0);
    }
    EXPECT_EQ(readBytes(data), before) << "a failed open writes nothing";
}

// WriteOnly creates the file if needed. A plain text file is not an SQLite database.
void writeText(DamagedFileTest&, const std::string& data)
{
    QFile f(QString::fromStdString(data));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Dentist 10:00\nCall Anna\n");
}

void writeEmpty(DamagedFileTest&, const std::string& data)
{
    // Opening for writing and writing nothing leaves a zero-byte file.
    QFile f(QString::fromStdString(data));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// A valid SQLite file with a records table but no meta table.
void writeForeignSchema(DamagedFileTest&, const std::string& data)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(data.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE records(key, data); INSERT INTO records VALUES('1', 'x');", nullptr,
                  nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
}

void makeFolder(DamagedFileTest&, const std::string& data)
{
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(data)));
}

// A healthy file whose meta table is then changed by sql.
std::function<void(DamagedFileTest&, const std::string&)> healthyThen(const char* sql)
{
    // sql is captured as a pointer, which is safe here because every caller passes a string
    // literal that lives for the whole program.
    return [sql](DamagedFileTest&, const std::string& data) {
        makeHealthyFile(data);
        ASSERT_EQ(rawExec(data, sql), SQLITE_OK);
    };
}

void truncateToHalf(DamagedFileTest&, const std::string& data)
{
    makeHealthyFile(data);
    // Halving the size cuts off whole pages the header still counts.
    ASSERT_TRUE(QFile::resize(QString::fromStdString(data), QFileInfo(QString::fromStdString(data)).size() / 2));
}

void truncateInsideTheHeader(DamagedFileTest&, const std::string& data)
{
    makeHealthyFile(data);
    // 60 bytes is shorter than the 100-byte SQLite header.
    ASSERT_TRUE(QFile::resize(QString::fromStdString(data), 60));
}

// NotOurs allows only NotADatabase, while Damaged also accepts Corrupt for a file whose header is
// cut short.
const std::vector<EngineResult> NotOurs { Vmx::NotADatabase };
const std::vector<EngineResult> Damaged { Vmx::Corrupt, Vmx::NotADatabase };

// The last count case takes the file's byte size divided by 6, plus 1: for a 1,000,000-byte file
// that is 166667. Test names come from the fault strings.
INSTANTIATE_TEST_SUITE_P(Faults, DamagedFileOpenTest,
    ::testing::Values(DamageCase { "Missing", [](DamagedFileTest&, const std::string&) {}, NotOurs },
        DamageCase { "EmptyFile", writeEmpty, NotOurs }, DamageCase { "TextFile", writeText, NotOurs },
        DamageCase { "FolderNamedIsd", makeFolder, NotOurs },
        DamageCase { "SomeoneElsesSqliteFile", writeForeignSchema, NotOurs },
        DamageCase {
            "WrongMagic", healthyThen("UPDATE meta SET value = 'SomethingElse' WHERE name = 'magic'"), NotOurs },
        DamageCase { "NewerFormatVersion", healthyThen("UPDATE meta SET value = 2 WHERE name = 'version'"), NotOurs },
        DamageCase { "UnknownDataSet", healthyThen("UPDATE meta SET value = 9 WHERE name = 'dataset'"), NotOurs },
        DamageCase { "RecordsTableMissing", healthyThen("DROP TABLE records"), NotOurs },
        DamageCase {
            "CountNotANumber", healthyThen("UPDATE meta SET value = 'many' WHERE name = 'records'"), { Vmx::Corrupt } },
        // Counts no file of this size can hold: memory is never sized by them.
        DamageCase { "CountOfTheLargest32BitNumber",
            healthyThen("UPDATE meta SET value = 2147483647 WHERE name = 'records'"), { Vmx::Corrupt } },
        DamageCase { "CountOfTheLargest64BitNumber",
            healthyThen("UPDATE meta SET value = 9223372036854775807 WHERE name = 'records'"), { Vmx::Corrupt } },
        DamageCase { "CountJustBeyondTheFileSize",
            healthyThen("UPDATE meta SET value = (SELECT page_count * page_size FROM pragma_page_count(), "
                        "pragma_page_size()) / 6 + 1 WHERE name = 'records'"),
            { Vmx::Corrupt } },
        DamageCase { "TruncatedToHalf", truncateToHalf, { Vmx::Corrupt } },
        DamageCase { "TruncatedInsideTheHeader", truncateInsideTheHeader, Damaged }),
    [](const auto& info) { return std::string(info.param.fault); });

// Garbage over the pages that hold records: open may still succeed (the meta
// table is intact), but no read may pass the damage off as the end of the
// records or as a missing key.
TEST_F(DamagedFileTest, GarbagePagesAreReportedByEveryRead)
{
    const auto data = file();
    makeHealthyFile(data);
    // Page 6 onward is overwritten, while the header and the early pages holding the meta table
    // stay intact.
    overwritePages(data, 6);

    for (const auto mode : { Vmx::OpenReadWrite, Vmx::OpenReadOnly }) {
        RecordEngine reader;
        EngineHandle handle = 0;
        const auto opened = reader.VmxOpen(data, 0, mode, handle);
        // An open that already notices the damage must report Corrupt, and the mode's read checks
        // are then skipped.
        if (opened != Vmx::Ok) {
            EXPECT_EQ(opened, Vmx::Corrupt);
            continue;
        }
        const auto scan = scanAll(reader, handle);
        EXPECT_EQ(scan.end, Vmx::Corrupt) << "after " << scan.keys.size() << " records";
        EXPECT_LT(scan.keys.size(), static_cast<std::size_t>(RecordCount));
        // The last key written, which lies in the overwritten region.
        std::string key = "102999";
        std::string recordKey;
        RecordData record;
        EXPECT_EQ(reader.VmxGet(handle, 0, Vmx::GetEqual, key, {}, recordKey, record), Vmx::Corrupt);
        if (mode == Vmx::OpenReadWrite) {
            const auto put = reader.VmxPut(handle, "102999", appointment("x"), Vmx::PutAddOrReplace);
            EXPECT_EQ(put, Vmx::Corrupt);
        }
    }
}

TEST_F(DamagedFileTest, DamagedRecordDataIsCorruptNotEmpty)
{
    const auto data = file();
    makeHealthyFile(data);
    ASSERT_EQ(
        rawExec(data, "UPDATE records SET data = x'06ff01' || data WHERE key = CAST('100005' AS BLOB)"), SQLITE_OK);
    EngineHandle handle = 0;
    ASSERT_EQ(engine.VmxOpen(data, 0, Vmx::OpenReadOnly, handle), Vmx::Ok);
    std::string key = "100005";
    std::string recordKey;
    RecordData record;
    // The row itself is intact, so the get succeeds and the damage only shows when a field is
    // decoded.
    ASSERT_EQ(engine.VmxGet(handle, 0, Vmx::GetEqual, key, {}, recordKey, record), Vmx::Ok);
    std::string stamp;
    EXPECT_EQ(engine.VmxFetchField(handle, "", record, 6, "$", stamp), Vmx::Corrupt);
}

// A count written by another program after the open is checked as well
// before a reader sizes anything by it.
TEST_F(DamagedFileTest, ACountGrownBeyondTheFileAfterTheOpenIsCorrupt)
{
    const auto data = file();
    makeHealthyFile(data);
    EngineHandle handle = 0;
    ASSERT_EQ(engine.VmxOpen(data, 0, Vmx::OpenReadOnly, handle), Vmx::Ok);
    VmxInfoRecord info;
    ASSERT_EQ(engine.VmxInfo(handle, info), Vmx::Ok);
    EXPECT_EQ(info.RecordCount, RecordCount);
    // The count is changed through a separate connection while the engine's handle is still open.
    ASSERT_EQ(rawExec(data, "UPDATE meta SET value = 2147483647 WHERE name = 'records'"), SQLITE_OK);
    // The second VmxInfo must check the count again rather than reuse what the open read.
    EXPECT_EQ(engine.VmxInfo(handle, info), Vmx::Corrupt);
}

std::string integrityOf(const std::string& data)
{
    sqlite3* db = nullptr;
    std::string answer = "cannot open";
    if (sqlite3_open_v2(data.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW)
            answer = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
    }
    // db may hold a connection even after a failed open, so it is closed on both paths.
    // sqlite3_close accepts a null pointer.
    sqlite3_close(db);
    return answer;
}

// The counterpart of the fault cases: a file put through every kind of write
// stays sound, and its kept record count matches its rows.
TEST_F(DamagedFileTest, FileStaysSoundThroughMixedWrites)
{
    const auto data = file();
    makeHealthyFile(data);
    EngineHandle handle = 0;
    ASSERT_EQ(engine.VmxOpen(data, 0, Vmx::OpenReadWrite, handle), Vmx::Ok);
    // Deletes keys 0, 50, ... 2950, 60 records in all.
    for (int i = 0; i < RecordCount; i += 50) // one transaction each
        ASSERT_EQ(engine.VmxDelete(handle, std::to_string(100000 + i)), Vmx::Ok);
    ASSERT_EQ(engine.VmxBeginBatch(handle), Vmx::Ok);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(
            engine.VmxPut(handle, std::to_string(200000 + i), appointment("batch"), Vmx::PutAddOrReplace), Vmx::Ok);
    // The rollback discards all 500 puts, so no 200000-range key remains.
    ASSERT_EQ(engine.VmxRollbackBatch(handle), Vmx::Ok);
    ASSERT_EQ(engine.VmxBeginBatch(handle), Vmx::Ok);
    // Every third key is written again with a 300-character text, 1000 puts in one committed
    // batch.
    for (int i = 0; i < RecordCount; i += 3)
        ASSERT_EQ(
            engine.VmxPut(handle, std::to_string(100000 + i), appointment(std::string(300, 'r')), Vmx::PutAddOrReplace),
            Vmx::Ok);
    ASSERT_EQ(engine.VmxCommitBatch(handle), Vmx::Ok);
    VmxInfoRecord info;
    ASSERT_EQ(engine.VmxInfo(handle, info), Vmx::Ok);
    ASSERT_EQ(engine.VmxClose(handle), Vmx::Ok);

    EXPECT_EQ(integrityOf(data), "ok");
    // Of the 60 deleted keys, those at multiples of 150 (0, 150, ... 2850, 20 in all) are also
    // every third and are put back, so 3000 - 60 + 20 = 2960.
    const int deleted = (RecordCount + 49) / 50;
    const int readded = (RecordCount + 149) / 150; // multiples of 150: deleted, then put again
    EXPECT_EQ(info.RecordCount, RecordCount - deleted + readded);
    // The count kept in the meta table must equal the actual number of rows.
    EXPECT_EQ(rawCount(data, "records"), info.RecordCount);
}

} // namespace
} // namespace corvane::test
