/*
 * Implements the EngineTest helpers and the free functions declared beside it. createAndOpen
 * creates a database and opens it through the fixture's engine, record and appointment build
 * field-encoded RecordData, scanAll walks a handle from the start, and fieldOf reads one field as
 * text. The raw helpers reach the data file through SQLite or QFile directly, so tests can check
 * what the engine really left on disk. Failures inside helpers are reported with EXPECT, so the
 * helper still returns whatever value it holds at that point.
 */
#include "EngineTest.h"

#include <QFile>

namespace corvane::test {

// VmxCreate must succeed before VmxOpen. The handle starts at 0 and is returned as VmxOpen left
// it.
EngineHandle EngineTest::createAndOpen(const std::string& dataPath, DataSetKind kind, std::int16_t mode)
{
    EXPECT_EQ(engine.VmxCreate(dataPath, kind), Vmx::Ok);
    EngineHandle handle = 0;
    EXPECT_EQ(engine.VmxOpen(dataPath, 0, mode, handle), Vmx::Ok);
    return handle;
}

RecordData record(std::initializer_list<std::pair<std::int16_t, std::string>> fields)
{
    RecordData data;
    // Pairs are stored in the order given, so a repeated field number overwrites the earlier value
    // under the codec's rules.
    for (const auto& [number, value] : fields)
        EXPECT_EQ(RecordEngine::VmxStoreField(data, number, value), Vmx::Ok);
    return data;
}

RecordData appointment(const std::string& text, const std::string& stamp)
{
    // Field 1 gets a fixed date and field 5 a subject built from text, so each record carries more
    // than the two fields its tests check.
    return record({ { 1, "2024-03-01" }, { 5, "Subject " + text }, { 6, stamp }, { 7, text } });
}

EngineTest::Scan EngineTest::scanAll(RecordEngine& on, EngineHandle handle)
{
    Scan scan;
    scan.end = on.VmxBOF(handle, 0);
    std::string key;
    std::string recordKey;
    RecordData data;
    // The loop stops on the first result that is not Ok and keeps it in scan.end. If VmxBOF fails,
    // the loop never runs and scan.end holds that failure.
    while (scan.end == Vmx::Ok) {
        // data and recordKey are overwritten on each call and are copied into the scan only when
        // the read succeeded.
        scan.end = on.VmxGet(handle, 0, Vmx::GetNext, key, {}, recordKey, data);
        if (scan.end == Vmx::Ok) {
            scan.keys.push_back(recordKey);
            scan.data.push_back(data);
        }
    }
    return scan;
}

std::string EngineTest::fieldOf(EngineHandle handle, const RecordData& data, std::int16_t number)
{
    std::string value;
    // A field the record lacks still answers Ok, with an empty value.
    EXPECT_EQ(engine.VmxFetchField(handle, "", data, number, "$", value), Vmx::Ok);
    return value;
}

int rawExec(const std::string& dataPath, const std::string& sql)
{
    RawConnection connection(dataPath);
    return connection.exec(sql);
}

long long rawCount(const std::string& dataPath, const std::string& table)
{
    sqlite3* db = nullptr;
    long long count = -1;
    // Returns -1 when the file cannot be opened, the statement cannot be prepared or no row comes
    // back, so -1 in a test means the query failed.
    if (sqlite3_open_v2(dataPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        // table is a fixed name chosen by the test, never input.
        const auto sql = "SELECT count(*) FROM " + table;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            count = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    // Runs even when opening failed, because sqlite3_open_v2 can still hand back a handle that
    // must be released.
    sqlite3_close(db);
    return count;
}

QByteArray readBytes(const std::string& anyPath)
{
    QFile f(QString::fromStdString(anyPath));
    // A missing or unreadable file gives an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

RawConnection::RawConnection(const std::string& dataPath)
{
    // Opens read-write without a create flag, so the path must already hold a database.
    sqlite3_open_v2(dataPath.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
}

RawConnection::~RawConnection()
{
    sqlite3_close(db_);
}

int RawConnection::exec(const std::string& sql)
{
    // There is no callback, so only the result code comes back, and sqlite3_exec stops at the
    // first failing statement.
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
}

} // namespace corvane::test
