/*
 * Wraps one SQLite prepared statement and one write transaction as objects that release what they
 * hold when they are destroyed. A statement is prepared once, then bound, stepped, read through
 * column views and reset before its next use. A move hands the handle over and leaves a null one
 * behind, which finalize passes to sqlite3_finalize, a no-op for null. SqlTransaction remembers
 * whether its BEGIN succeeded, so commit, rollback and the destructor only send COMMIT or ROLLBACK
 * for a transaction this object opened.
 */
#include "engine/SqlStatement.h"

#include <utility>

namespace corvane::engine {

SqlStatement::~SqlStatement()
{
    finalize();
}

SqlStatement::SqlStatement(SqlStatement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr))
{
}

SqlStatement& SqlStatement::operator=(SqlStatement&& other) noexcept
{
    // Without this guard a self-move would finalize the very handle it is about to take over.
    if (this != &other) {
        finalize();
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

int SqlStatement::prepare(sqlite3* db, std::string_view sql)
{
    // Preparing again on the same object finalizes the old statement first, so no handle is
    // leaked; the persistent flag tells SQLite the statement is kept and reused many times.
    finalize();
    return sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
}

void SqlStatement::finalize()
{
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
}

int SqlStatement::bindBlob(int index, std::string_view bytes)
{
    // An empty view may carry a null data pointer, and binding a null pointer gives NULL; a
    // zero-length zeroblob keeps it an empty BLOB.
    if (bytes.empty())
        return sqlite3_bind_zeroblob(stmt_, index, 0);
    // The caller's bytes outlive the step that reads them; reset() clears the
    // binding before they can dangle.
    return sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_STATIC);
}

namespace {

// A null pointer would bind NULL: an empty view binds the empty text instead.
const char* textBytes(std::string_view text)
{
    return text.data() ? text.data() : "";
}

} // namespace

int SqlStatement::bindText(int index, std::string_view text)
{
    return sqlite3_bind_text64(stmt_, index, textBytes(text), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

int SqlStatement::bindTextCopy(int index, std::string_view text)
{
    return sqlite3_bind_text64(stmt_, index, textBytes(text), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

int SqlStatement::bindInt64(int index, std::int64_t value)
{
    return sqlite3_bind_int64(stmt_, index, value);
}

int SqlStatement::bindDouble(int index, double value)
{
    return sqlite3_bind_double(stmt_, index, value);
}

int SqlStatement::bindNull(int index)
{
    return sqlite3_bind_null(stmt_, index);
}

int SqlStatement::step()
{
    return sqlite3_step(stmt_);
}

void SqlStatement::reset()
{
    // After this returns, SQLite no longer points at the caller's bytes bound with SQLITE_STATIC.
    resetKeepingBindings();
    sqlite3_clear_bindings(stmt_);
}

void SqlStatement::resetKeepingBindings()
{
    sqlite3_reset(stmt_);
}

std::string_view SqlStatement::columnBlob(int column) const
{
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
    // A NULL column gives a null pointer, which becomes an empty view, so callers cannot tell NULL
    // from empty here.
    return bytes ? std::string_view(bytes, size) : std::string_view();
}

std::string_view SqlStatement::columnText(int column) const
{
    // The text first, then its length: asking for the text may convert the value.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
    return text ? std::string_view(text, size) : std::string_view();
}

std::int64_t SqlStatement::columnInt64(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

double SqlStatement::columnDouble(int column) const
{
    return sqlite3_column_double(stmt_, column);
}

int SqlStatement::columnType(int column) const
{
    return sqlite3_column_type(stmt_, column);
}

std::int64_t SqlStatement::lastInsertRowid() const
{
    // The rowid belongs to the connection, so an INSERT run by any other statement on it since
    // then is the one reported.
    return sqlite3_last_insert_rowid(sqlite3_db_handle(stmt_));
}

int executeSql(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

int SqlTransaction::begin()
{
    const int rc = executeSql(db_, "BEGIN IMMEDIATE");
    // Only a successful BEGIN marks the transaction open; after a failed one, rollback sends
    // nothing.
    open_ = rc == SQLITE_OK;
    return rc;
}

int SqlTransaction::commit()
{
    // Without a successful begin nothing is sent to SQLite.
    if (!open_)
        return SQLITE_MISUSE;
    const int rc = executeSql(db_, "COMMIT");
    // A failed COMMIT is rolled back at once, so the transaction is never left open once commit
    // returns.
    if (rc == SQLITE_OK)
        open_ = false;
    else
        rollback();
    return rc;
}

void SqlTransaction::rollback()
{
    if (open_)
        executeSql(db_, "ROLLBACK");
    open_ = false;
}

} // namespace corvane::engine
