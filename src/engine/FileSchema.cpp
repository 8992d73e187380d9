#include "engine/FileSchema.h"

#include "engine/SqlStatement.h"
#include "engine/SqliteResult.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvane::engine {

namespace {

// The comments stay in the file's schema, for whoever opens it with sqlite3.
constexpr const char* CreateTables = R"sql(
CREATE TABLE meta(
  name TEXT PRIMARY KEY NOT NULL, -- 'magic', 'version', 'dataset' or 'records'
  value NOT NULL                  -- magic: the text CorvaneRecordFile; version: file format version (integer);
                                  -- dataset: 1 appointments, 2 todo, 3 phone; records: number of rows in records
) WITHOUT ROWID;
CREATE TABLE records(
  key BLOB PRIMARY KEY NOT NULL,  -- the record's key, bytes as given (BLOB, so records sort bytewise)
  data BLOB NOT NULL              -- the record's numbered text fields: (field number, length, bytes) varints, ascending
) WITHOUT ROWID;
CREATE TABLE dictionary(
  name BLOB PRIMARY KEY NOT NULL, -- entry name, e.g. ID, Write, ~ followed by a record key
  value BLOB NOT NULL             -- entry text, bytes as given
) WITHOUT ROWID;
)sql";

int insertMetaText(SqlStatement& insert, std::string_view name, std::string_view text)
{
    insert.bindText(1, name);
    insert.bindText(2, text);
    const int rc = insert.step();
    insert.reset();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int insertMetaNumber(SqlStatement& insert, std::string_view name, std::int64_t number)
{
    insert.bindText(1, name);
    insert.bindInt64(2, number);
    const int rc = insert.step();
    insert.reset();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int fillMeta(sqlite3* db, DataSetKind kind)
{
    SqlStatement insert;
    int rc = insert.prepare(db, "INSERT INTO meta(name, value) VALUES(?1, ?2)");
    if (rc == SQLITE_OK)
        rc = insertMetaText(insert, "magic", FileSchema::Magic);
    if (rc == SQLITE_OK)
        rc = insertMetaNumber(insert, "version", FileSchema::Version);
    if (rc == SQLITE_OK)
        rc = insertMetaNumber(insert, "dataset", static_cast<std::int64_t>(kind));
    if (rc == SQLITE_OK)
        rc = insertMetaNumber(insert, "records", 0);
    return rc;
}

bool isKnownKind(std::int64_t number)
{
    return number >= static_cast<std::int64_t>(DataSetKind::Appointments)
        && number <= static_cast<std::int64_t>(DataSetKind::TelephoneBook);
}

// What the meta table holds, before it is judged.
struct MetaRows {
    bool magicMatches = false;
    std::optional<std::int64_t> version;
    std::optional<std::int64_t> dataset;
    std::optional<std::int64_t> records;
};

void takeMetaRow(const SqlStatement& select, MetaRows& rows)
{
    const auto name = select.columnBlob(0);
    const bool isInteger = select.columnType(1) == SQLITE_INTEGER;
    if (name == "magic")
        rows.magicMatches = select.columnType(1) == SQLITE_TEXT && select.columnBlob(1) == FileSchema::Magic;
    else if (name == "version" && isInteger)
        rows.version = select.columnInt64(1);
    else if (name == "dataset" && isInteger)
        rows.dataset = select.columnInt64(1);
    else if (name == "records" && isInteger)
        rows.records = select.columnInt64(1);
}

// The fewest bytes one record takes in the file: a two-byte cell pointer and
// a four-byte cell (payload size, and a record header of three bytes for an
// empty key and empty fields).
constexpr std::int64_t MinRecordBytes = 6;

} // namespace

int FileSchema::applyConnectionSettings(sqlite3* db, Durability durability)
{
    // journal_mode answers with a row, so it goes through exec as well.
    // EXTRA is FULL and a flush of the folder after the journal is deleted:
    // the deletion is the commit, and without that flush a power cut may
    // bring the journal back and roll a committed batch back.
    // A batch whose changed pages outgrow the page cache spills them into the
    // file before the commit, which costs another round of journal flushes:
    // 32 MiB of cache keeps a sync of tens of thousands of records to one.
    const char* settings = durability == Durability::Durable
        ? "PRAGMA journal_mode = DELETE; PRAGMA synchronous = EXTRA; PRAGMA cache_size = -32768;"
        : "PRAGMA journal_mode = DELETE; PRAGMA synchronous = OFF; PRAGMA cache_size = -32768;";
    return executeSql(db, settings);
}

int FileSchema::create(sqlite3* db, DataSetKind kind)
{
    SqlTransaction transaction(db);
    int rc = transaction.begin();
    if (rc != SQLITE_OK)
        return rc;
    rc = executeSql(db, CreateTables);
    if (rc == SQLITE_OK)
        rc = fillMeta(db, kind);
    if (rc == SQLITE_OK)
        rc = transaction.commit();
    return rc;
}

EngineResult FileSchema::readMeta(sqlite3* db, Meta& meta)
{
    SqlStatement select;
    int rc = select.prepare(db, "SELECT name, value FROM meta");
    if (rc != SQLITE_OK)
        return engineResultOf(rc); // no meta table: someone else's database
    MetaRows rows;
    while ((rc = select.step()) == SQLITE_ROW)
        takeMetaRow(select, rows);
    select.reset();
    if (rc != SQLITE_DONE)
        return engineResultOf(rc);
    if (!rows.magicMatches || rows.version != Version || !rows.dataset || !isKnownKind(*rows.dataset))
        return Vmx::NotADatabase;
    if (!rows.records || *rows.records < 0)
        return Vmx::Corrupt; // ours, but the count is damaged
    const EngineResult fits = checkRecordCount(db, *rows.records);
    if (fits != Vmx::Ok)
        return fits;
    meta.kind = static_cast<DataSetKind>(*rows.dataset);
    meta.recordCount = *rows.records;
    return Vmx::Ok;
}

EngineResult FileSchema::checkRecordCount(sqlite3* db, std::int64_t count)
{
    if (count < 0)
        return Vmx::Corrupt;
    SqlStatement size;
    int rc = size.prepare(db, "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()");
    if (rc == SQLITE_OK && (rc = size.step()) == SQLITE_ROW)
        return count <= size.columnInt64(0) / MinRecordBytes ? Vmx::Ok : Vmx::Corrupt;
    return engineResultOf(rc == SQLITE_DONE ? SQLITE_CORRUPT : rc);
}

} // namespace corvane::engine
