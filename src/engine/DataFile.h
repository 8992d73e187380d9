#pragma once

#include "engine/EngineTypes.h"
#include "engine/FileSchema.h"
#include "engine/RecordCursor.h"
#include "engine/RecordLayout.h"
#include "engine/SqlStatement.h"
#include "engine/WriterLock.h"

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::engine {

// One open data file: a SQLite connection with its prepared statements, the
// next-record position and the batch state.
//
// Writes outside a batch each run in a transaction of their own, committed
// (and flushed) before the call returns. Inside a batch they share the batch's
// transaction. The record count lives in the meta table and changes in the
// same transaction as the records; a batch keeps its change in memory and
// writes it once, at commit.
class DataFile {
public:
    ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    // Opens an existing data file; writable asks for write access (and
    // answers Vmx::ReadOnly when the file cannot be written or another writer
    // has it), with commits as durable as asked. Never creates a file.
    static EngineResult open(
        const std::string& path, bool writable, FileSchema::Durability durability, std::unique_ptr<DataFile>& file);

    // Commits an open batch and closes the connection. The result is that of
    // the commit; the file is closed whatever it is.
    EngineResult close();

    DataSetKind kind() const { return kind_; }
    EngineResult recordCount(std::int32_t& count);

    EngineResult rewind();
    EngineResult next(std::string& key, RecordData& data);
    EngineResult readEqual(const std::string& key, RecordData& data);
    // RecordEngine::VmxScan.
    EngineResult scan(const std::function<bool(std::string_view key, std::string_view data)>& visit);
    EngineResult put(const std::string& key, const RecordData& data);
    EngineResult remove(const std::string& key);

    EngineResult readDict(const std::string& name, std::string& value);
    EngineResult writeDict(const std::string& name, const std::string& value);
    EngineResult listDict(std::vector<std::pair<std::string, std::string>>& entries);

    EngineResult beginBatch();
    EngineResult commitBatch();
    EngineResult rollbackBatch();

    // Another handle wrote: buffered reads may be stale.
    void dropReadAhead() { cursor_.dropBuffer(); }

private:
    DataFile() = default;

    EngineResult connect(const std::string& path, bool writable, FileSchema::Durability durability);
    EngineResult prepareStatements();
    EngineResult claimWriteAccess(const std::string& path);

    // Runs work (which returns Vmx::Ok or a failure) as one write: inside the
    // batch, or in a transaction of its own that it commits.
    template <typename Work> EngineResult write(Work&& work);
    // Gives back the page cache (a whole walk or a batch fills it) between
    // the uses that need it.
    void releaseCache();
    EngineResult execute(const char* sql);
    EngineResult storeCountChange();
    // After a failed step inside a batch: SQLite may have rolled the whole
    // batch back; remember that, so later writes are not silently committed
    // one by one.
    void noticeLostBatch(EngineResult cause);
    // The engine result of a failed SQLite call on this file, a full disk
    // or quota told apart.
    EngineResult resultOf(int sqliteCode) const;

    EngineResult putRecord(const std::string& key, const RecordData& data);
    EngineResult removeRecord(const std::string& key);

    sqlite3* db_ = nullptr;
    bool writable_ = false;
    DataSetKind kind_ = DataSetKind::Appointments;
    WriterLock writerLock_;
    RecordCursor cursor_;
    bool inBatch_ = false;
    bool batchLost_ = false; // the batch's transaction was rolled back by a failure
    EngineResult batchLostBy_ = Vmx::IoError; // that failure
    std::int64_t countChange_ = 0; // records added minus removed, not yet in the meta table

    SqlStatement seekAfter_;
    SqlStatement selectEqual_;
    SqlStatement insertRecord_;
    SqlStatement updateRecord_;
    SqlStatement deleteRecord_;
    SqlStatement selectCount_;
    SqlStatement addToCount_;
    SqlStatement selectDict_;
    SqlStatement upsertDict_;
    SqlStatement listDict_;
};

} // namespace corvane::engine
