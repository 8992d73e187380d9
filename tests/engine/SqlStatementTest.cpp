/*
 * Tests the SQLite wrappers SqlStatement, SqlTransaction and executeSql against a real database
 * file. Each test opens a fresh connection in SetUp, and TearDown's close checks that no statement
 * was left open. The transaction tests check three things: a failed COMMIT is rolled back, an
 * uncommitted transaction is rolled back when it leaves scope, and a BEGIN that failed does not
 * touch an outer transaction. A table-driven test binds each value kind and reads back typeof()
 * and the value.
 */
#include "engine/SqlStatement.h"

#include "support/IsolatedTest.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace corvane::test {
namespace {

using engine::executeSql;
using engine::SqlStatement;
using engine::SqlTransaction;

// A real SQLite file in the test's folder, with a table whose rows point at
// another's and are checked only at COMMIT (a deferred foreign key): the one
// way a COMMIT fails with the transaction still open.
class SqlStatementTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        const QByteArray file = QFile::encodeName(path(QStringLiteral("store.sqlite")));
        ASSERT_EQ(
            sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
        // foreign_keys is set per connection; without it the children row would never be checked,
        // and the failing-commit test would commit.
        ASSERT_EQ(executeSql(db,
                      "PRAGMA foreign_keys = ON;"
                      "CREATE TABLE parents(id INTEGER PRIMARY KEY);"
                      "CREATE TABLE children(parent INTEGER REFERENCES parents(id) DEFERRABLE INITIALLY DEFERRED);"
                      "CREATE TABLE cells(value);"),
            SQLITE_OK);
    }
    void TearDown() override
    {
        // sqlite3_close returns SQLITE_BUSY while any prepared statement is still open, so this
        // also checks every statement made in the test.
        EXPECT_EQ(sqlite3_close(db), SQLITE_OK); // every statement finalized
        IsolatedTest::TearDown();
    }

    std::int64_t count(const char* table) const
    {
        SqlStatement select;
        // EXPECT rather than ASSERT, since gtest's fatal assertions only compile in functions
        // returning void.
        EXPECT_EQ(select.prepare(db, std::string("SELECT count(*) FROM ") + table), SQLITE_OK);
        EXPECT_EQ(select.step(), SQLITE_ROW);
        return select.columnInt64(0);
    }
    // SQLite reports autocommit as zero exactly while a transaction is open on the connection.
    bool inTransaction() const { return sqlite3_get_autocommit(db) == 0; }

    sqlite3* db = nullptr;
};

TEST_F(SqlStatementTest, AFailedCommitIsRolledBackAndSaysSo)
{
    SqlTransaction transaction(db);
    ASSERT_EQ(transaction.begin(), SQLITE_OK);
    // Parent 2 does not exist, but the deferred key lets the insert pass; the violation surfaces
    // only at COMMIT.
    ASSERT_EQ(executeSql(db, "INSERT INTO parents(id) VALUES(1); INSERT INTO children(parent) VALUES(2);"), SQLITE_OK);

    // The mask reduces an extended code such as SQLITE_CONSTRAINT_FOREIGNKEY to its primary code
    // in the low eight bits.
    EXPECT_EQ(transaction.commit() & 0xff, SQLITE_CONSTRAINT);
    EXPECT_FALSE(inTransaction());
    EXPECT_EQ(count("parents"), 0);
    EXPECT_EQ(count("children"), 0);
    // Nothing is left over for the next transaction to trip on.
    SqlTransaction next(db);
    EXPECT_EQ(next.begin(), SQLITE_OK);
    EXPECT_EQ(next.commit(), SQLITE_OK);
}

TEST_F(SqlStatementTest, ATransactionLeftUncommittedIsRolledBackAndACommittedOneStays)
{
    {
        SqlTransaction transaction(db);
        ASSERT_EQ(transaction.begin(), SQLITE_OK);
        ASSERT_EQ(executeSql(db, "INSERT INTO parents(id) VALUES(1)"), SQLITE_OK);
    }
    EXPECT_FALSE(inTransaction());
    EXPECT_EQ(count("parents"), 0);
    {
        SqlTransaction transaction(db);
        ASSERT_EQ(transaction.begin(), SQLITE_OK);
        ASSERT_EQ(executeSql(db, "INSERT INTO parents(id) VALUES(1)"), SQLITE_OK);
        ASSERT_EQ(transaction.commit(), SQLITE_OK);
    }
    EXPECT_EQ(count("parents"), 1);
}

TEST_F(SqlStatementTest, ATransactionThatCouldNotBeginRollsBackNothing)
{
    // SQLite rejects a BEGIN inside an open transaction, so nested.begin() must fail. The outer
    // insert surviving shows nested did not roll it back.
    ASSERT_EQ(executeSql(db, "BEGIN"), SQLITE_OK); // someone else's transaction on this connection
    ASSERT_EQ(executeSql(db, "INSERT INTO parents(id) VALUES(1)"), SQLITE_OK);
    {
        SqlTransaction nested(db);
        EXPECT_EQ(nested.begin(), SQLITE_ERROR);
        EXPECT_NE(nested.commit(), SQLITE_OK);
    }
    EXPECT_TRUE(inTransaction());
    ASSERT_EQ(executeSql(db, "COMMIT"), SQLITE_OK);
    EXPECT_EQ(count("parents"), 1);
}

TEST_F(SqlStatementTest, ValuesReachTheFileAsTheTypeTheyWereBoundAs)
{
    struct Case {
        const char* name;
        std::function<void(SqlStatement&)> bind;
        const char* type;
        std::string bytes;
    };
    // Non-ASCII, so the byte comparison checks UTF-8 passes through unchanged.
    const std::string text = "Zoë";
    const Case cases[] = {
        { "text", [&](SqlStatement& s) { s.bindText(1, text); }, "text", text },
        { "empty text", [](SqlStatement& s) { s.bindText(1, ""); }, "text", "" },
        { "text of an empty view", [](SqlStatement& s) { s.bindText(1, std::string_view()); }, "text", "" },
        { "copied text, its source gone",
            [](SqlStatement& s) {
                std::string source = "kept by SQLite";
                s.bindTextCopy(1, source);
                // Overwritten after binding; reading back the original text shows the bound value
                // no longer depends on this buffer.
                source.assign(source.size(), 'x');
            },
            "text", "kept by SQLite" },
        { "empty copied text", [](SqlStatement& s) { s.bindTextCopy(1, std::string_view()); }, "text", "" },
        { "bytes", [](SqlStatement& s) { s.bindBlob(1, std::string_view("a\0b", 3)); }, "blob",
            std::string("a\0b", 3) },
        { "empty bytes", [](SqlStatement& s) { s.bindBlob(1, {}); }, "blob", "" },
        { "null", [](SqlStatement& s) { s.bindNull(1); }, "null", "" },
        { "number", [](SqlStatement& s) { s.bindInt64(1, -(std::int64_t(1) << 62)); }, "integer",
            "-4611686018427387904" },
        { "fraction", [](SqlStatement& s) { s.bindDouble(1, 45000.25); }, "real", "45000.25" },
    };
    SqlStatement insert;
    ASSERT_EQ(insert.prepare(db, "INSERT INTO cells(value) VALUES(?1)"), SQLITE_OK);
    SqlStatement select;
    // Looking up the rowid just inserted keeps each case's check on its own row.
    ASSERT_EQ(select.prepare(db, "SELECT typeof(value), value FROM cells WHERE rowid = ?1"), SQLITE_OK);
    for (const Case& c : cases) {
        c.bind(insert);
        ASSERT_EQ(insert.step(), SQLITE_DONE) << c.name;
        const std::int64_t row = insert.lastInsertRowid();
        // Reset lets the same prepared insert run once per case; every case binds ?1 again first.
        insert.reset();

        select.bindInt64(1, row);
        ASSERT_EQ(select.step(), SQLITE_ROW) << c.name;
        EXPECT_EQ(select.columnText(0), c.type) << c.name;
        const bool isBlob = std::string_view(c.type) == "blob";
        // Integers and reals are read back as text, so -2^62 compares as "-4611686018427387904"
        // and 45000.25 as "45000.25".
        EXPECT_EQ(isBlob ? select.columnBlob(1) : select.columnText(1), c.bytes) << c.name;
        select.reset();
    }
}

} // namespace
} // namespace corvane::test
