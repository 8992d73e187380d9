/*
 * Opens an existing SQLite-backed data file and serves record, dictionary and count calls on it
 * through statements prepared once per connection. open runs connect (file checks, connection,
 * meta and companion checks), then prepareStatements, then claimWriteAccess for writers, and hands
 * the object out only if every step succeeds. Each record or dictionary write goes through write,
 * which either joins the open batch or wraps itself in its own BEGIN IMMEDIATE and COMMIT. Adds
 * and removals are tallied in countChange_ and folded into the meta row just before each commit,
 * so the stored count moves with the records it counts.
 */
#include "engine/DataFile.h"

#include "engine/FileSchema.h"
#include "engine/LayoutCompanion.h"
#include "engine/RecordCodec.h"
#include "engine/SqliteResult.h"

#include <cerrno>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::engine {

namespace {

// How long a call waits for another connection's lock before it fails with
// Vmx::IoError, in milliseconds.
constexpr int BusyTimeoutMs = 5000;

// The folder part of path: "data/a.db" gives "data", "/a.db" gives "/", and a bare "a.db" gives
// "." (the current folder).
std::string parentFolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Writable for us, and not marked read-only: a file without any write
// permission bit counts as read-only even for a user (root) whom the system
// would let write it. Its folder must take the rollback journal.
bool canWrite(const std::string& path, const struct stat& status)
{
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && ::access(path.c_str(), W_OK) == 0
        && ::access(parentFolderOf(path).c_str(), W_OK) == 0;
}

} // namespace

DataFile::~DataFile()
{
    // Closing commits a still-open batch; its result is dropped here, so a caller who needs it
    // calls close first.
    close();
}

EngineResult DataFile::open(
    const std::string& path, bool writable, FileSchema::Durability durability, std::unique_ptr<DataFile>& file)
{
    std::unique_ptr<DataFile> candidate(new DataFile);
    // The order matters: statements are prepared only on a connection whose meta table proved the
    // file ours, and the writer lock is sought only once the statements prove the tables exist.
    EngineResult result = candidate->connect(path, writable, durability);
    if (result == Vmx::Ok)
        result = candidate->prepareStatements();
    if (result == Vmx::Ok && writable)
        result = candidate->claimWriteAccess(path);
    if (result == Vmx::Ok)
        file = std::move(candidate);
    return result; // on failure the candidate closes itself
}

EngineResult DataFile::connect(const std::string& path, bool writable, FileSchema::Durability durability)
{
    struct stat status { };
    // An empty path, or stat failing with ENOENT, means there is no file to open; any other stat
    // failure is an I/O error. Folders and devices are refused next.
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return errno == ENOENT || path.empty() ? Vmx::NotADatabase : Vmx::IoError;
    if (!S_ISREG(status.st_mode))
        return Vmx::NotADatabase;
    if (writable && !canWrite(path, status))
        return Vmx::ReadOnly;
    // Never SQLITE_OPEN_CREATE: a missing file must stay missing.
    const int flags = writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    // On failure SQLite may still hand back a handle in db_; close() releases it when the
    // candidate is destroyed.
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK)
        return resultOf(rc);
    // The permission checks above can pass while SQLite still opens the file read-only; asking the
    // connection catches that case.
    if (writable && sqlite3_db_readonly(db_, "main") == 1)
        return Vmx::ReadOnly;
    writable_ = writable;
    // Extended codes are on from here, so callers that test a base code mask with 0xFF, as
    // claimWriteAccess does.
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, BusyTimeoutMs);
    FileSchema::Meta meta;
    const EngineResult result = FileSchema::readMeta(db_, meta);
    if (result != Vmx::Ok)
        return result;
    kind_ = meta.kind;
    if (writable && (rc = FileSchema::applyConnectionSettings(db_, durability)) != SQLITE_OK)
        return resultOf(rc);
    const auto companion = LayoutCompanion::read(LayoutCompanion::pathFor(path));
    // A present companion must name the same kind as the meta row; an unreadable one fails the
    // open rather than being ignored.
    switch (companion.status) {
    case LayoutCompanion::ReadStatus::Missing:
        return Vmx::Ok; // the meta table is the authority
    case LayoutCompanion::ReadStatus::Unreadable:
        return Vmx::IoError;
    case LayoutCompanion::ReadStatus::Malformed:
        return Vmx::NotADatabase;
    case LayoutCompanion::ReadStatus::Ok:
        break;
    }
    return companion.kind == kind_ ? Vmx::Ok : Vmx::NotADatabase;
}

EngineResult DataFile::prepareStatements()
{
    // Each statement is prepared once here and reset after each use, so later calls only bind and
    // step.
    const std::pair<SqlStatement*, const char*> statements[] = {
        { &seekAfter_, "SELECT key, data FROM records WHERE key > ?1 ORDER BY key" },
        { &selectEqual_, "SELECT data FROM records WHERE key = ?1" },
        { &insertRecord_, "INSERT INTO records(key, data) VALUES(?1, ?2) ON CONFLICT(key) DO NOTHING" },
        { &updateRecord_, "UPDATE records SET data = ?2 WHERE key = ?1" },
        { &deleteRecord_, "DELETE FROM records WHERE key = ?1" },
        { &selectCount_, "SELECT value FROM meta WHERE name = 'records'" },
        { &addToCount_, "UPDATE meta SET value = value + ?1 WHERE name = 'records'" },
        { &selectDict_, "SELECT value FROM dictionary WHERE name = ?1" },
        { &upsertDict_,
            "INSERT INTO dictionary(name, value) VALUES(?1, ?2) "
            "ON CONFLICT(name) DO UPDATE SET value = excluded.value" },
        { &listDict_, "SELECT name, value FROM dictionary ORDER BY name" },
    };
    for (const auto& [statement, sql] : statements) {
        const int rc = statement->prepare(db_, sql);
        if (rc != SQLITE_OK)
            return resultOf(rc); // a table or column missing: not our schema
    }
    return Vmx::Ok;
}

EngineResult DataFile::claimWriteAccess(const std::string& path)
{
    const auto companionPath = LayoutCompanion::pathFor(path);
    // A writable database always has its companion: put back a lost one.
    if (::access(companionPath.c_str(), F_OK) != 0) {
        // AlreadyExists means another process made the companion between the check and the create;
        // that one is used.
        const EngineResult created = LayoutCompanion::createFile(companionPath, kind_);
        if (created != Vmx::Ok && created != Vmx::AlreadyExists)
            return created;
    }
    // The writer lock sits on the companion, so a second engine writer is turned away as ReadOnly
    // before SQLite is asked.
    switch (writerLock_.acquire(companionPath)) {
    case WriterLock::Status::Acquired:
        break;
    case WriterLock::Status::HeldElsewhere:
        return Vmx::ReadOnly;
    case WriterLock::Status::Failed:
        return Vmx::IoError;
    }
    // A connection outside the engine may be writing right now.
    sqlite3_busy_timeout(db_, 0);
    // With no busy wait, BEGIN IMMEDIATE answers at once whether the write lock is free; the 0xFF
    // mask folds extended busy and read-only codes into their base codes.
    const int rc = executeSql(db_, "BEGIN IMMEDIATE");
    sqlite3_busy_timeout(db_, BusyTimeoutMs);
    if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_READONLY)
        return Vmx::ReadOnly;
    if (rc != SQLITE_OK)
        return resultOf(rc);
    // The transaction only tested for the lock, so it is rolled back at once, changing nothing.
    return execute("ROLLBACK");
}

EngineResult DataFile::close()
{
    if (!db_)
        return Vmx::Ok;
    // An open batch is committed while the statements and connection still exist; its result
    // becomes close's result.
    const EngineResult result = inBatch_ ? commitBatch() : Vmx::Ok;
    for (auto* statement : { &seekAfter_, &selectEqual_, &insertRecord_, &updateRecord_, &deleteRecord_, &selectCount_,
             &addToCount_, &selectDict_, &upsertDict_, &listDict_ })
        statement->finalize();
    sqlite3_close_v2(db_); // rolls back a batch whose commit failed
    db_ = nullptr;
    writerLock_.release();
    return result;
}

EngineResult DataFile::recordCount(std::int32_t& count)
{
    StatementReset resetOnExit(selectCount_);
    const int rc = selectCount_.step();
    if (rc != SQLITE_ROW)
        return rc == SQLITE_DONE ? Vmx::Corrupt : resultOf(rc);
    // Another program may have written the count since the file was opened.
    const std::int64_t stored = selectCount_.columnInt64(0);
    const EngineResult fits = FileSchema::checkRecordCount(db_, stored);
    if (fits != Vmx::Ok)
        return fits;
    // Inside a batch countChange_ holds uncommitted adds and removes, so the caller sees its own
    // writes. The sum is capped at the int32 maximum: a stored 2147483646 with 5 pending adds
    // reports 2147483647.
    const std::int64_t total = stored + countChange_;
    count = static_cast<std::int32_t>(std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
    return Vmx::Ok;
}

EngineResult DataFile::rewind()
{
    cursor_.rewind();
    return Vmx::Ok;
}

EngineResult DataFile::next(std::string& key, RecordData& data)
{
    return cursor_.next(seekAfter_, key, data);
}

EngineResult DataFile::scan(const std::function<bool(std::string_view key, std::string_view data)>& visit)
{
    // With the statement of next-record reads, in blocks as the cursor reads
    // (which binds it afresh at its next refill): the read lock is let go
    // between blocks, so a writer never waits for a whole walk.
    constexpr int BlockRows = 512;
    // Each pass reads at most BlockRows rows after lastKey: 1,200 records give passes of 512, 512
    // and 176 rows, the last ending in SQLITE_DONE. put refuses empty keys, so the empty start
    // bound sorts before every key it wrote.
    std::string lastKey; // empty: before the first key
    for (;;) {
        StatementReset resetOnExit(seekAfter_);
        seekAfter_.bindBlob(1, lastKey);
        int rows = 0;
        int rc = SQLITE_ROW;
        while (rows < BlockRows && (rc = seekAfter_.step()) == SQLITE_ROW) {
            ++rows;
            // A visitor returning false ends the walk early with Vmx::Ok rather than EndOfRecords.
            if (!visit(seekAfter_.columnBlob(0), seekAfter_.columnBlob(1)))
                return Vmx::Ok;
        }
        // Only a walk that reached the end gives back the page cache it filled.
        if (rc == SQLITE_DONE) {
            releaseCache();
            return Vmx::EndOfRecords;
        }
        if (rc != SQLITE_ROW)
            return resultOf(rc);
        // The block stopped on its 512th row, still current here; its key bounds the next pass
        // before the reset at the end of this iteration drops the row.
        lastKey.assign(seekAfter_.columnBlob(0));
    }
}

EngineResult DataFile::readEqual(const std::string& key, RecordData& data)
{
    if (key.empty())
        return Vmx::BadArgument;
    StatementReset resetOnExit(selectEqual_);
    selectEqual_.bindBlob(1, key);
    const int rc = selectEqual_.step();
    if (rc == SQLITE_DONE)
        return Vmx::NotFound;
    if (rc != SQLITE_ROW)
        return resultOf(rc);
    data.assign(selectEqual_.columnBlob(0));
    cursor_.positionAfter(key); // next-record reads go on after this record
    return Vmx::Ok;
}

EngineResult DataFile::put(const std::string& key, const RecordData& data)
{
    if (key.empty() || !RecordCodec::isWellFormed(data))
        return Vmx::BadArgument;
    return write([&] { return putRecord(key, data); });
}

EngineResult DataFile::remove(const std::string& key)
{
    if (key.empty())
        return Vmx::BadArgument;
    return write([&] { return removeRecord(key); });
}

EngineResult DataFile::putRecord(const std::string& key, const RecordData& data)
{
    // Insert first: a new record costs one statement, and the count learns
    // whether the key was new.
    {
        StatementReset resetOnExit(insertRecord_);
        insertRecord_.bindBlob(1, key);
        insertRecord_.bindBlob(2, data);
        const int rc = insertRecord_.step();
        if (rc != SQLITE_DONE)
            return resultOf(rc);
        // With ON CONFLICT DO NOTHING a duplicate key changes no rows, so sqlite3_changes reads 0
        // and the update below replaces the data, leaving the count alone.
        if (sqlite3_changes(db_) > 0) {
            ++countChange_;
            return Vmx::Ok;
        }
    }
    StatementReset resetOnExit(updateRecord_);
    updateRecord_.bindBlob(1, key);
    updateRecord_.bindBlob(2, data);
    const int rc = updateRecord_.step();
    return rc == SQLITE_DONE ? Vmx::Ok : resultOf(rc);
}

EngineResult DataFile::removeRecord(const std::string& key)
{
    StatementReset resetOnExit(deleteRecord_);
    deleteRecord_.bindBlob(1, key);
    const int rc = deleteRecord_.step();
    if (rc != SQLITE_DONE)
        return resultOf(rc);
    // Removing an absent key is NotFound; outside a batch write() rolls back its empty
    // transaction, and inside one the batch goes on because its transaction is still open.
    if (sqlite3_changes(db_) == 0)
        return Vmx::NotFound;
    --countChange_;
    return Vmx::Ok;
}

EngineResult DataFile::readDict(const std::string& name, std::string& value)
{
    if (name.empty())
        return Vmx::BadArgument;
    StatementReset resetOnExit(selectDict_);
    selectDict_.bindBlob(1, name);
    const int rc = selectDict_.step();
    if (rc == SQLITE_DONE)
        return Vmx::NotFound;
    if (rc != SQLITE_ROW)
        return resultOf(rc);
    value.assign(selectDict_.columnBlob(0));
    return Vmx::Ok;
}

EngineResult DataFile::writeDict(const std::string& name, const std::string& value)
{
    if (name.empty())
        return Vmx::BadArgument;
    // Dictionary writes share the write path but leave countChange_ alone: only records are
    // counted.
    return write([&] {
        StatementReset resetOnExit(upsertDict_);
        upsertDict_.bindBlob(1, name);
        upsertDict_.bindBlob(2, value);
        const int rc = upsertDict_.step();
        return rc == SQLITE_DONE ? Vmx::Ok : resultOf(rc);
    });
}

EngineResult DataFile::listDict(std::vector<std::pair<std::string, std::string>>& entries)
{
    // Rows gather in a local vector, so entries is replaced only when the whole listing succeeded.
    std::vector<std::pair<std::string, std::string>> found;
    StatementReset resetOnExit(listDict_);
    int rc = SQLITE_OK;
    while ((rc = listDict_.step()) == SQLITE_ROW)
        found.emplace_back(listDict_.columnBlob(0), listDict_.columnBlob(1));
    if (rc != SQLITE_DONE)
        return resultOf(rc);
    entries = std::move(found);
    return Vmx::Ok;
}

EngineResult DataFile::beginBatch()
{
    if (!writable_)
        return Vmx::WriteRefused;
    if (inBatch_)
        return Vmx::BadArgument; // batches do not nest
    // BEGIN IMMEDIATE takes SQLite's write lock at the start, so a contended batch fails here,
    // after the busy timeout, rather than on its first write.
    const EngineResult result = execute("BEGIN IMMEDIATE");
    if (result == Vmx::Ok) {
        inBatch_ = true;
        batchLost_ = false;
    }
    return result;
}

EngineResult DataFile::commitBatch()
{
    if (!writable_)
        return Vmx::WriteRefused;
    if (!inBatch_)
        return Vmx::BadArgument;
    if (batchLost_) {
        inBatch_ = false;
        batchLost_ = false;
        return batchLostBy_; // its writes are gone: say so now, and why
    }
    // The count goes into the meta row in the same transaction as the records. storeCountChange
    // zeroes countChange_ once written, so when COMMIT fails with the transaction still open, a
    // retried commit does not add it twice.
    EngineResult result = storeCountChange();
    if (result == Vmx::Ok)
        result = execute("COMMIT");
    if (result == Vmx::Ok || sqlite3_get_autocommit(db_)) {
        // Committed, or rolled back by the failure; otherwise the transaction
        // is still open and the caller may commit again.
        inBatch_ = false;
        countChange_ = 0;
        releaseCache();
    }
    return result;
}

EngineResult DataFile::rollbackBatch()
{
    if (!writable_)
        return Vmx::WriteRefused;
    if (!inBatch_)
        return Vmx::BadArgument;
    // A failure that already rolled the batch back leaves no transaction to end; the call then
    // only clears the batch state.
    if (!sqlite3_get_autocommit(db_))
        execute("ROLLBACK");
    inBatch_ = false;
    batchLost_ = false;
    countChange_ = 0;
    return Vmx::Ok;
}

template <typename Work> EngineResult DataFile::write(Work&& work)
{
    if (!writable_)
        return Vmx::WriteRefused;
    if (inBatch_) {
        // The failure that lost the batch is answered again, without running work, until the
        // caller commits or rolls back.
        if (batchLost_)
            return batchLostBy_;
        const EngineResult result = work();
        // Only a failure that ended SQLite's transaction marks the batch lost; one such as
        // NotFound leaves it running.
        if (result != Vmx::Ok)
            noticeLostBatch(result);
        return result;
    }
    // Outside a batch, work, the count change and COMMIT form one transaction; on any failure it
    // is rolled back unless SQLite already did, and the pending count is discarded with it.
    EngineResult result = execute("BEGIN IMMEDIATE");
    if (result != Vmx::Ok)
        return result;
    result = work();
    if (result == Vmx::Ok)
        result = storeCountChange();
    if (result == Vmx::Ok)
        result = execute("COMMIT");
    if (result != Vmx::Ok) {
        if (!sqlite3_get_autocommit(db_))
            execute("ROLLBACK");
        countChange_ = 0;
    }
    return result;
}

void DataFile::releaseCache()
{
    sqlite3_db_release_memory(db_);
}

EngineResult DataFile::execute(const char* sql)
{
    const int rc = executeSql(db_, sql);
    return rc == SQLITE_OK ? Vmx::Ok : resultOf(rc);
}

EngineResult DataFile::storeCountChange()
{
    if (countChange_ == 0)
        return Vmx::Ok;
    StatementReset resetOnExit(addToCount_);
    // The net change is applied as a delta: a batch with 3 adds and 1 remove adds 2 to the stored
    // value.
    addToCount_.bindInt64(1, countChange_);
    const int rc = addToCount_.step();
    if (rc != SQLITE_DONE)
        return resultOf(rc);
    countChange_ = 0;
    return Vmx::Ok;
}

void DataFile::noticeLostBatch(EngineResult cause)
{
    // Autocommit back on while a batch was open means SQLite ended the transaction itself; still
    // off, the batch survives the failed step.
    if (sqlite3_get_autocommit(db_)) {
        batchLost_ = true;
        batchLostBy_ = cause;
        countChange_ = 0;
    }
}

EngineResult DataFile::resultOf(int sqliteCode) const
{
    return engineResultOf(sqliteCode, db_ ? sqlite3_system_errno(db_) : 0);
}

} // namespace corvane::engine
