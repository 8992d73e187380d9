#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string_view>

namespace corvane::engine {

// One prepared SQLite statement, finalized with its owner. Every SQLite file
// Corvane reads or writes (the data files, the record state, the recovery
// journal) goes through it. Values are always bound, never written into the
// SQL text. Callers reset after use so that no read lock is held between
// calls; reset() also clears the bindings, since bound bytes are not copied
// (bindTextCopy aside).
class SqlStatement {
public:
    SqlStatement() = default;
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;
    SqlStatement(SqlStatement&& other) noexcept;
    SqlStatement& operator=(SqlStatement&& other) noexcept;

    // The SQLite result code of preparing sql on db.
    int prepare(sqlite3* db, std::string_view sql);
    void finalize();
    bool isPrepared() const { return stmt_ != nullptr; }

    // Binds bytes as a BLOB (also for empty bytes, which stay a zero-length
    // BLOB rather than NULL). Keys and texts are bound as BLOBs so that they
    // compare bytewise and reach the file unchanged.
    int bindBlob(int index, std::string_view bytes);
    // Binds UTF-8 as TEXT; empty text stays '' rather than NULL. The bytes
    // must outlive the step, as with bindBlob.
    int bindText(int index, std::string_view text);
    // As bindText, but SQLite keeps a copy: for text made just for the call.
    int bindTextCopy(int index, std::string_view text);
    int bindInt64(int index, std::int64_t value);
    int bindDouble(int index, double value);
    int bindNull(int index);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    void reset();
    // Resets but leaves the bindings: for a loop that binds every parameter
    // again before each step, where clearing them costs some 5% of a small
    // insert (bench/analysis_bench, saving a state). The bytes bound last
    // must then outlive the statement, or be bound over before its next step.
    void resetKeepingBindings();

    // Columns of the current row. Views stay valid until the next step or
    // reset; a NULL reads as empty.
    std::string_view columnBlob(int column) const;
    std::string_view columnText(int column) const;
    std::int64_t columnInt64(int column) const;
    double columnDouble(int column) const;
    int columnType(int column) const;

    // The rowid of the last row an INSERT on this statement's connection made.
    std::int64_t lastInsertRowid() const;

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Resets a statement when leaving a scope, whatever the way out.
class StatementReset {
public:
    explicit StatementReset(SqlStatement& statement)
        : statement_(statement)
    {
    }
    ~StatementReset() { statement_.reset(); }
    StatementReset(const StatementReset&) = delete;
    StatementReset& operator=(const StatementReset&) = delete;

private:
    SqlStatement& statement_;
};

// Runs SQL text that binds no values (a schema, pragmas, transaction
// control), all of its statements in turn; the SQLite result code.
int executeSql(sqlite3* db, const char* sql);

// One write transaction (BEGIN IMMEDIATE). Whatever leaves it uncommitted
// rolls it back: a failed step, an early return, and a COMMIT that fails
// (which SQLite may leave open, for instance on a deferred constraint).
// Statements that ran in it should be reset or finalized before the
// transaction ends, so declare it before them.
class SqlTransaction {
public:
    explicit SqlTransaction(sqlite3* db)
        : db_(db)
    {
    }
    ~SqlTransaction() { rollback(); }
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    // The SQLite result code of BEGIN IMMEDIATE.
    int begin();
    // The SQLite result code of COMMIT; on failure the transaction is
    // rolled back before this returns.
    int commit();
    // Rolls back a transaction begun and not committed; nothing otherwise.
    void rollback();

private:
    sqlite3* db_;
    bool open_ = false;
};

} // namespace corvane::engine
