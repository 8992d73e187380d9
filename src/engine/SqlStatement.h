#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string_view>

namespace corvane::engine {

// One prepared SQLite statement, finalized with its owner. Values are always
// bound, never written into the SQL text. Callers reset after use so that no
// read lock is held between engine calls; reset() also clears the bindings,
// since bound bytes are not copied.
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
    int bindText(int index, std::string_view text);
    int bindInt64(int index, std::int64_t value);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    void reset();

    std::string_view columnBlob(int column) const;
    std::int64_t columnInt64(int column) const;
    int columnType(int column) const;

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

} // namespace corvane::engine
