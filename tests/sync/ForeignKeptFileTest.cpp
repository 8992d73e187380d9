/*
 * Checks that RecordStateStore and RecoveryJournal, when they open a file that is not their own,
 * rename it to the path plus ".damaged" with bytes and permissions unchanged, then start a new
 * file. Each case builds a file with its make function and saves the bytes. It then opens the
 * store or journal in an inner scope, writes to the new file, and closes it. Finally it compares
 * the set-aside copy and reopens the path to confirm the new file is accepted as it is.
 */
#include "sync/RecordState.h"
#include "sync/RecoveryJournal.h"

#include "engine/RecordEngine.h"
#include "support/IsolatedTest.h"

#include <QFile>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

// The && skips the SQL when the open fails. sqlite3_close still runs, because sqlite3_open can
// hand back a handle even on failure.
bool execute(const QString& file, const char* sql)
{
    sqlite3* db = nullptr;
    const bool done = sqlite3_open(file.toUtf8().constData(), &db) == SQLITE_OK
        && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    // A file that cannot be read gives the marker text instead of an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// Another program's SQLite file (or a newer one) found where Corvane keeps
// its record state or its journal: it is moved aside whole and a new file
// started; nothing is written into it.
class ForeignKeptFileTest : public test::IsolatedTest { };

struct ForeignCase {
    const char* name;
    // Builds the foreign file at the given path and returns whether that worked, so a broken setup
    // fails at ASSERT_TRUE instead of passing for the wrong reason.
    std::function<bool(const QString& file)> make;
};

// The two tables the record state accepts as its own. Most cases append one foreign difference to
// them, and TheRecordStateKeepsItsOwnOlderFile uses them unchanged.
const char* const StateTables = "CREATE TABLE pairs(id INTEGER PRIMARY KEY, section TEXT NOT NULL UNIQUE, saved TEXT);"
                                "CREATE TABLE records(pair INTEGER NOT NULL, key BLOB NOT NULL, stamp REAL NOT NULL,"
                                " digest INTEGER NOT NULL, PRIMARY KEY(pair, key)) WITHOUT ROWID;";

const ForeignCase StateCases[] = {
    { "a Telephone Book database",
        [](const QString& file) {
            RecordEngine engine;
            // Creates a record engine database of the TelephoneBook kind, a real SQLite file of
            // another shape.
            return engine.VmxCreate(file.toStdString(), DataSetKind::TelephoneBook) == Vmx::Ok;
        } },
    { "a table of another program",
        [](const QString& file) {
            return execute(
                file, (std::string(StateTables) + "CREATE TABLE invoices(number INTEGER, total REAL);").c_str());
        } },
    { "a column of another program",
        [](const QString& file) {
            return execute(file, (std::string(StateTables) + "ALTER TABLE pairs ADD COLUMN colour TEXT;").c_str());
        } },
    { "a column missing",
        [](const QString& file) {
            // A records table alone, without the stamp and digest columns.
            return execute(
                file, "CREATE TABLE records(pair INTEGER NOT NULL, key BLOB NOT NULL, PRIMARY KEY(pair, key));");
        } },
    { "a view",
        [](const QString& file) {
            return execute(file, (std::string(StateTables) + "CREATE VIEW everything AS SELECT * FROM pairs;").c_str());
        } },
    { "a version number",
        [](const QString& file) {
            // Even with the store's own tables, a user_version of 7 makes the file foreign.
            return execute(file, (std::string(StateTables) + "PRAGMA user_version = 7;").c_str());
        } },
    { "no tables but another program's number",
        [](const QString& file) { return execute(file, "PRAGMA application_id = 1234;"); } },
};

TEST_F(ForeignKeptFileTest, TheRecordStateSetsAnotherProgramsFileAsideUntouched)
{
    for (const ForeignCase& c : StateCases) {
        SCOPED_TRACE(c.name);
        // Spaces become hyphens, so each case gets its own file in the test's directory.
        const QString file = path(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')));
        ASSERT_TRUE(c.make(file));
        const QByteArray before = bytesOf(file);
        const auto permissions = QFile::permissions(file);
        {
            // The inner scope destroys the store before the set-aside copy is read back.
            RecordStateStore store(file);
            EXPECT_EQ(store.opened(), RecordStateStore::Opened::Replaced);
            EXPECT_EQ(store.setAsidePath(), file + QStringLiteral(".damaged"));
            EXPECT_TRUE(store.save(QStringLiteral("1@2"), { { "A1", 1.0, 1 } }));
        }
        EXPECT_EQ(bytesOf(file + QStringLiteral(".damaged")), before);
        EXPECT_EQ(QFile::permissions(file + QStringLiteral(".damaged")), permissions);
        // A second open finds the file it created itself and takes it as Existing instead of
        // setting it aside again.
        RecordStateStore again(file);
        EXPECT_EQ(again.opened(), RecordStateStore::Opened::Existing);
        ASSERT_TRUE(again.load(QStringLiteral("1@2")).has_value());
    }
}

// A file of its own shape from an older version, and an empty file, are
// taken as they are.
TEST_F(ForeignKeptFileTest, TheRecordStateKeepsItsOwnOlderFile)
{
    const QString older = path(QStringLiteral("older.sqlite"));
    ASSERT_TRUE(execute(older, StateTables));
    // The store's own tables without later additions, and a zero-byte file, are both opened as
    // Existing and nothing is renamed.
    EXPECT_EQ(RecordStateStore(older).opened(), RecordStateStore::Opened::Existing);
    const QString empty = path(QStringLiteral("empty.sqlite"));
    ASSERT_TRUE(QFile(empty).open(QIODevice::WriteOnly));
    EXPECT_EQ(RecordStateStore(empty).opened(), RecordStateStore::Opened::Existing);
    EXPECT_FALSE(QFile::exists(older + QStringLiteral(".damaged")));
    EXPECT_FALSE(QFile::exists(empty + QStringLiteral(".damaged")));
}

TEST_F(ForeignKeptFileTest, TheJournalSetsAnotherProgramsOrADamagedFileAsideUntouched)
{
    // A record state file, valid for the store, is a foreign file for the journal.
    const ForeignCase cases[] = {
        StateCases[0],
        { "a record state",
            [](const QString& file) { return RecordStateStore(file).opened() == RecordStateStore::Opened::Created; } },
        { "a journal table with a column of another program",
            [](const QString& file) {
                // The journal's runs table plus one column it does not know.
                return execute(file,
                    "CREATE TABLE runs(number INTEGER PRIMARY KEY, started TEXT, job TEXT,"
                    " outcome TEXT, overwritten INTEGER, deleted INTEGER, created INTEGER,"
                    " colour TEXT);");
            } },
        { "damaged bytes",
            [](const QString& file) {
                QFile f(file);
                // 4096 bytes of 'x', which is not an SQLite file.
                return f.open(QIODevice::WriteOnly) && f.write(QByteArray(4096, 'x')) == 4096;
            } },
    };
    for (const ForeignCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')));
        ASSERT_TRUE(c.make(file));
        const QByteArray before = bytesOf(file);
        QString error;
        {
            // openAt returns null and fills error when it cannot open, which the ASSERT reports.
            const std::unique_ptr<RecoveryJournal> journal = RecoveryJournal::openAt(file, error);
            ASSERT_TRUE(journal) << error.toStdString();
            EXPECT_EQ(journal->setAsidePath(), file + QStringLiteral(".damaged"));
            EXPECT_NE(journal->beginRun(QStringLiteral("job")), 0);
        }
        EXPECT_EQ(bytesOf(file + QStringLiteral(".damaged")), before);
        const std::unique_ptr<RecoveryJournal> again = RecoveryJournal::openAt(file, error);
        ASSERT_TRUE(again) << error.toStdString();
        // Nothing was set aside on the second open, and the one run begun earlier is still there.
        EXPECT_EQ(again->setAsidePath(), QString());
        EXPECT_EQ(again->runs().size(), 1u);
    }
}

} // namespace
} // namespace corvane
