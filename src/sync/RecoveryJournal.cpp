#include "sync/RecoveryJournal.h"

#include "base/RegularFile.h"
#include "database/RecordDigest.h"
#include "engine/SqlStatement.h"
#include "settings/PrivateFolder.h"
#include "sync/KeptFileProblem.h"
#include "sync/KeptFileShape.h"
#include "sync/WriteAheadLog.h"

#include <QDateTime>
#include <QFile>

#include <sqlite3.h>

#include <cerrno>

namespace corvane {

namespace {

using engine::executeSql;
using engine::SqlStatement;
using engine::SqlTransaction;
using engine::StatementReset;

// A run's changes are kept per side it changed (a data set's database on
// one side of the pair): the side's names once, then for every record its
// key, the record as it was before and a digest of what the run left, which
// is all an undo needs to tell a record changed since. An overwritten
// record also keeps the pair's state for it before the run (state_stamp and
// state_digest, NULL for none) and its base version (state_base, NULL where
// that is the record before, or unknown).
const char* const Schema = R"(
CREATE TABLE IF NOT EXISTS runs (
    number INTEGER PRIMARY KEY AUTOINCREMENT,
    started TEXT NOT NULL,
    job TEXT NOT NULL,
    outcome TEXT NOT NULL,
    overwritten INTEGER NOT NULL DEFAULT 0,
    deleted INTEGER NOT NULL DEFAULT 0,
    created INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS sides (
    id INTEGER PRIMARY KEY,
    run INTEGER NOT NULL REFERENCES runs(number) ON DELETE CASCADE,
    data_set INTEGER NOT NULL,
    caption TEXT NOT NULL,
    secondary INTEGER NOT NULL,
    identity TEXT NOT NULL,
    file TEXT NOT NULL,
    pair TEXT NOT NULL,
    from_backup INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS sides_by_run ON sides(run);
CREATE TABLE IF NOT EXISTS changes (
    id INTEGER PRIMARY KEY,
    side INTEGER NOT NULL REFERENCES sides(id) ON DELETE CASCADE,
    record_key BLOB NOT NULL,
    change INTEGER NOT NULL,
    before BLOB,
    after_digest INTEGER,
    state_stamp REAL,
    state_digest INTEGER,
    state_base BLOB
);
CREATE INDEX IF NOT EXISTS changes_by_side ON changes(side);
CREATE TABLE IF NOT EXISTS marks (
    run INTEGER NOT NULL REFERENCES runs(number) ON DELETE CASCADE,
    pair TEXT NOT NULL,  -- the pair's section, "primary-identity@secondary-identity"
    mark TEXT NOT NULL,  -- the sync mark the run wrote into both databases of the pair
    history_trusted INTEGER NOT NULL DEFAULT 1  -- 0: the run could not trust the pair's history (no state, a
                                                -- side restored or replaced): a side it marked is no copy the
                                                -- state speaks of
);
CREATE INDEX IF NOT EXISTS marks_by_pair ON marks(pair, mark);
)";

// All a journal holds, in every version so far: the first kept each change
// in one table (entries), later ones added columns.
const KeptFileShape JournalShape {
    {
        { "runs", { "number", "started", "job", "outcome", "overwritten", "deleted", "created" } },
        { "entries",
            { "id", "run", "data_set", "caption", "secondary", "identity", "file", "pair", "from_backup", "record_key",
                "change", "before", "after" } },
        { "sides", { "id", "run", "data_set", "caption", "secondary", "identity", "file", "pair", "from_backup" } },
        { "changes", { "id", "side", "record_key", "change", "before", "after_digest" },
            { "state_stamp", "state_digest", "state_base" } },
        { "marks", { "run", "pair", "mark" }, { "history_trusted" } },
    },
    { "entries_by_run", "sides_by_run", "changes_by_side", "marks_by_pair" },
};

bool isDamage(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// The first journals kept each change with its side's names and the whole
// record the run wrote, in one table; their runs move into the tables above.
const char* const MigrateEntries = R"(
INSERT INTO sides(run, data_set, caption, secondary, identity, file, pair, from_backup)
    SELECT DISTINCT run, data_set, caption, secondary, identity, file, pair, from_backup FROM entries;
INSERT INTO changes(side, record_key, change, before, after_digest)
    SELECT s.id, e.record_key, e.change, e.before, record_digest(e.after)
    FROM entries e JOIN sides s ON s.run = e.run AND s.data_set = e.data_set AND s.secondary = e.secondary
        AND s.identity = e.identity AND s.file = e.file AND s.pair = e.pair AND s.from_backup = e.from_backup
    ORDER BY e.id;
DROP TABLE entries;
)";

// record_digest(blob): the record's digest (recordDigest), NULL for NULL.
void recordDigestFunction(sqlite3_context* context, int, sqlite3_value** arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const void* data = sqlite3_value_blob(arguments[0]);
    const int size = sqlite3_value_bytes(arguments[0]);
    const std::string_view record(static_cast<const char*>(data), static_cast<std::size_t>(size));
    sqlite3_result_int64(context, static_cast<sqlite3_int64>(recordDigest(record)));
}

QString nowText()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString textColumn(const SqlStatement& statement, int column)
{
    const std::string_view text = statement.columnText(column);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<std::string> blobColumn(const SqlStatement& statement, int column)
{
    if (statement.columnType(column) == SQLITE_NULL)
        return std::nullopt;
    return std::string(statement.columnBlob(column));
}

int intColumn(const SqlStatement& statement, int column)
{
    return static_cast<int>(statement.columnInt64(column));
}

// Bound as a copy: the UTF-8 is made for the call.
void bindText(SqlStatement& statement, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    statement.bindTextCopy(index, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

void bindDigest(SqlStatement& statement, int index, std::optional<std::uint64_t> digest)
{
    if (!digest)
        statement.bindNull(index);
    else
        statement.bindInt64(index, static_cast<std::int64_t>(*digest));
}

// Bound without a copy: the blob must outlive the statement's step, and the
// binding is cleared after it.
void bindBlob(SqlStatement& statement, int index, const std::optional<std::string>& blob)
{
    if (!blob)
        statement.bindNull(index);
    else
        statement.bindBlob(index, *blob);
}

JournalRun runOf(const SqlStatement& statement)
{
    JournalRun run;
    run.number = statement.columnInt64(0);
    run.started = textColumn(statement, 1);
    run.job = textColumn(statement, 2);
    run.outcome = textColumn(statement, 3);
    run.overwritten = statement.columnInt64(4);
    run.deleted = statement.columnInt64(5);
    run.created = statement.columnInt64(6);
    return run;
}

const char* const RunColumns = "SELECT number, started, job, outcome, overwritten, deleted, created FROM runs";

} // namespace

QString journalChangeText(JournalChange change)
{
    switch (change) {
    case JournalChange::Overwritten:
        return QStringLiteral("overwritten");
    case JournalChange::Deleted:
        return QStringLiteral("deleted");
    case JournalChange::Created:
        return QStringLiteral("created");
    }
    return QString();
}

QString RecoveryJournal::defaultPath()
{
    return keptFileInPrivateFolder(KeptFile::Journal);
}

std::unique_ptr<RecoveryJournal> RecoveryJournal::open(QString& error)
{
    const QString path = defaultPath();
    if (path.isEmpty()) {
        error = QStringLiteral("The state folder for the recovery journal could not be made.");
        return nullptr;
    }
    return openAt(path, error);
}

std::unique_ptr<RecoveryJournal> RecoveryJournal::openAt(const QString& path, QString& error)
{
    // Something else under the file's name (a named pipe, a device) would
    // block the first read or swallow every write.
    if (const auto problem = regularFileProblem(path); problem && problem->kind != FileProblem::Kind::Missing) {
        error = fileProblemText(QStringLiteral("The recovery journal"), path, *problem);
        return nullptr;
    }
    const bool existed = QFile::exists(path);
    int rc = SQLITE_OK;
    std::unique_ptr<RecoveryJournal> journal = openFile(path, error, rc);
    if (journal || !existed || !isDamage(rc))
        return journal;
    // Damaged, or not a journal at all: never written into. The runs it
    // held are lost to Undo and to the trust in marks, as with no journal.
    const QString setAside = setKeptFileAside(path);
    if (setAside.isEmpty())
        return nullptr;
    error.clear();
    journal = openFile(path, error, rc);
    if (journal)
        journal->setAside_ = setAside;
    return journal;
}

std::unique_ptr<RecoveryJournal> RecoveryJournal::openFile(const QString& path, QString& error, int& rc)
{
    // It holds the records themselves: the owner's alone (openKeptLogFile).
    // One thread uses it.
    sqlite3* db = nullptr;
    rc = openKeptLogFile(path, JournalShape, SQLITE_OPEN_NOMUTEX, 10'000, &db);
    if (rc != SQLITE_OK) {
        error = QStringLiteral("The recovery journal %1 could not be opened: %2")
                    .arg(path, keptFileProblem(nullptr, rc, path));
        return nullptr;
    }
    sqlite3_create_function(
        db, "record_digest", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, recordDigestFunction, nullptr, nullptr);
    std::unique_ptr<RecoveryJournal> journal(new RecoveryJournal(db, path));
    // WAL: every commit is atomic. Only the commit of a run's changes is
    // flushed to the disk (see commitChanges), since it must
    // be there before the databases' batches commit; the rest (a run begun,
    // finished, pruned, a rolled-back batch forgotten, the file migrated) is
    // made durable by the next flushed commit, and a power cut before that
    // leaves a run that looks killed midway, which it then was for all
    // anyone can tell. Closing keeps the log while it is small
    // (WriteAheadLog.h).
    if (!journal->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;")
        || !journal->exec(Schema) || !journal->migrate()) {
        rc = sqlite3_extended_errcode(db);
        const bool full
            = (rc & 0xFF) == SQLITE_FULL || sqlite3_system_errno(db) == ENOSPC || sqlite3_system_errno(db) == EDQUOT;
        error = QStringLiteral("The recovery journal %1 could not be %2: %3")
                    .arg(path, full ? QStringLiteral("written") : QStringLiteral("read"),
                        full ? keptFileProblem(db, rc, path) : QString::fromUtf8(sqlite3_errmsg(db)));
        return nullptr;
    }
    return journal;
}

RecoveryJournal::RecoveryJournal(sqlite3* db, QString path)
    : db_(db)
    , path_(std::move(path))
{
}

RecoveryJournal::~RecoveryJournal()
{
    insert_.finalize();
    insertSide_.finalize();
    closeKeepingSmallLog(db_, path_);
}

QString RecoveryJournal::problem() const
{
    return keptFileProblem(db_, sqlite3_extended_errcode(db_), path_);
}

bool RecoveryJournal::exec(const char* sql)
{
    return executeSql(db_, sql) == SQLITE_OK;
}

bool RecoveryJournal::migrate()
{
    // A journal from before the state of each overwritten record was kept.
    {
        SqlStatement column;
        if (column.prepare(db_, "SELECT 1 FROM pragma_table_info('changes') WHERE name = 'state_digest'") != SQLITE_OK)
            return false;
        if (column.step() != SQLITE_ROW
            && !exec("ALTER TABLE changes ADD COLUMN state_stamp REAL; ALTER TABLE changes ADD COLUMN state_digest"
                     " INTEGER; ALTER TABLE changes ADD COLUMN state_base BLOB;"))
            return false;
    }
    // A journal from before marks said whether their run trusted the pair's
    // history: its marks count as before.
    {
        SqlStatement column;
        if (column.prepare(db_, "SELECT 1 FROM pragma_table_info('marks') WHERE name = 'history_trusted'") != SQLITE_OK)
            return false;
        if (column.step() != SQLITE_ROW
            && !exec("ALTER TABLE marks ADD COLUMN history_trusted INTEGER NOT NULL DEFAULT 1"))
            return false;
    }
    {
        SqlStatement old;
        if (old.prepare(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'entries'") != SQLITE_OK)
            return false;
        if (old.step() != SQLITE_ROW)
            return true;
    }
    SqlTransaction transaction(db_);
    return transaction.begin() == SQLITE_OK && exec(MigrateEntries) && transaction.commit() == SQLITE_OK;
}

bool RecoveryJournal::prune(int keepRuns, int keepDays)
{
    SqlStatement remove;
    if (remove.prepare(db_,
            "DELETE FROM runs WHERE number NOT IN (SELECT number FROM runs ORDER BY number DESC LIMIT ?1)"
            " AND started < ?2")
        != SQLITE_OK)
        return false;
    remove.bindInt64(1, keepRuns);
    const QString cutoff
        = QDateTime::currentDateTimeUtc().addDays(-keepDays).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    bindText(remove, 2, cutoff);
    return remove.step() == SQLITE_DONE;
}

std::int64_t RecoveryJournal::beginRun(const QString& job)
{
    SqlStatement insert;
    if (insert.prepare(db_, "INSERT INTO runs(started, job, outcome) VALUES (?1, ?2, 'running')") != SQLITE_OK)
        return 0;
    bindText(insert, 1, nowText());
    bindText(insert, 2, job);
    if (insert.step() != SQLITE_DONE)
        return 0;
    return insert.lastInsertRowid();
}

bool RecoveryJournal::finishRun(std::int64_t run, const QString& outcome)
{
    // The outcome and the counts together, or neither.
    SqlTransaction transaction(db_);
    if (transaction.begin() != SQLITE_OK)
        return false;
    bool ok = false;
    {
        SqlStatement update;
        if (update.prepare(db_, "UPDATE runs SET outcome = ?1 WHERE number = ?2") == SQLITE_OK) {
            bindText(update, 1, outcome);
            update.bindInt64(2, run);
            ok = update.step() == SQLITE_DONE && updateCounts(run);
        }
    }
    return ok && transaction.commit() == SQLITE_OK;
}

bool RecoveryJournal::updateCounts(std::int64_t run)
{
    SqlStatement update;
    if (update.prepare(db_,
            "UPDATE runs SET"
            " overwritten = (SELECT count(*) FROM changes JOIN sides ON changes.side = sides.id"
            "  WHERE sides.run = ?1 AND change = 0),"
            " deleted = (SELECT count(*) FROM changes JOIN sides ON changes.side = sides.id"
            "  WHERE sides.run = ?1 AND change = 1),"
            " created = (SELECT count(*) FROM changes JOIN sides ON changes.side = sides.id"
            "  WHERE sides.run = ?1 AND change = 2)"
            " WHERE number = ?1")
        != SQLITE_OK)
        return false;
    update.bindInt64(1, run);
    return update.step() == SQLITE_DONE;
}

bool RecoveryJournal::beginChanges()
{
    // The one commit of a run that is flushed: what a run replaces is on the
    // disk before anything is replaced. It is written unflushed and flushed
    // by commitChanges, which then copies a log grown large into the file
    // with the same flush (flushCommit).
    changesBefore_ = sqlite3_total_changes64(db_);
    return exec("BEGIN IMMEDIATE");
}

std::int64_t RecoveryJournal::sideOf(const JournalEntry& entry)
{
    for (const auto& [side, id] : sides_) {
        if (side.run == entry.run && side.dataSet == entry.dataSet && side.secondary == entry.secondary
            && side.caption == entry.caption && side.database.identity == entry.database.identity
            && side.database.file == entry.database.file && side.database.pairSection == entry.database.pairSection
            && side.database.fromBackup == entry.database.fromBackup)
            return id;
    }
    if (!insertSide_.isPrepared()
        && insertSide_.prepare(db_,
               "INSERT INTO sides(run, data_set, caption, secondary, identity, file, pair, from_backup)"
               " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
            != SQLITE_OK)
        return 0;
    StatementReset resetOnExit(insertSide_);
    insertSide_.bindInt64(1, entry.run);
    insertSide_.bindInt64(2, entry.dataSet);
    bindText(insertSide_, 3, entry.caption);
    insertSide_.bindInt64(4, entry.secondary ? 1 : 0);
    bindText(insertSide_, 5, entry.database.identity);
    bindText(insertSide_, 6, entry.database.file);
    bindText(insertSide_, 7, entry.database.pairSection);
    insertSide_.bindInt64(8, entry.database.fromBackup ? 1 : 0);
    if (insertSide_.step() != SQLITE_DONE)
        return 0;
    const std::int64_t id = insertSide_.lastInsertRowid();
    JournalEntry side = entry;
    side.key.clear();
    side.before.reset();
    sides_.emplace_back(std::move(side), id);
    return id;
}

std::int64_t RecoveryJournal::record(const JournalEntry& entry)
{
    const std::int64_t side = sideOf(entry);
    if (side == 0)
        return 0;
    if (!insert_.isPrepared()
        && insert_.prepare(db_,
               "INSERT INTO changes(side, record_key, change, before, after_digest, state_stamp, state_digest,"
               " state_base) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
            != SQLITE_OK)
        return 0;
    StatementReset resetOnExit(insert_); // the key and the record were bound without a copy
    insert_.bindInt64(1, side);
    insert_.bindBlob(2, entry.key);
    insert_.bindInt64(3, static_cast<int>(entry.change));
    bindBlob(insert_, 4, entry.before);
    bindDigest(insert_, 5, entry.afterDigest);
    const std::optional<StateBefore>& state = entry.stateBefore;
    if (state) {
        insert_.bindDouble(6, state->stamp);
        bindDigest(insert_, 7, state->digest);
    } else {
        insert_.bindNull(6);
        insert_.bindNull(7);
    }
    // A base that is the record before is not kept twice.
    const bool baseIsBefore = state && entry.before && recordDigest(*entry.before) == state->digest;
    if (state && !baseIsBefore && state->base)
        insert_.bindBlob(8, *state->base);
    else
        insert_.bindNull(8);
    return insert_.step() == SQLITE_DONE ? insert_.lastInsertRowid() : 0;
}

bool RecoveryJournal::recordMark(
    std::int64_t run, const QString& pairSection, const std::string& mark, bool historyTrusted)
{
    SqlStatement insert;
    if (insert.prepare(db_, "INSERT INTO marks(run, pair, mark, history_trusted) VALUES (?1, ?2, ?3, ?4)") != SQLITE_OK)
        return false;
    insert.bindInt64(1, run);
    bindText(insert, 2, pairSection);
    insert.bindText(3, mark);
    insert.bindInt64(4, historyTrusted ? 1 : 0);
    return insert.step() == SQLITE_DONE;
}

std::optional<std::int64_t> RecoveryJournal::runOfMark(
    const QString& pairSection, const std::string& mark, bool historyTrustedOnly)
{
    SqlStatement select;
    if (select.prepare(db_, "SELECT max(run) FROM marks WHERE pair = ?1 AND mark = ?2 AND (history_trusted OR NOT ?3)")
        != SQLITE_OK)
        return std::nullopt;
    bindText(select, 1, pairSection);
    select.bindText(2, mark);
    select.bindInt64(3, historyTrustedOnly ? 1 : 0);
    if (select.step() != SQLITE_ROW || select.columnType(0) == SQLITE_NULL)
        return std::nullopt;
    return select.columnInt64(0);
}

bool RecoveryJournal::markWrittenSince(
    const QString& pairSection, const std::string& sideMark, const std::string& stateMark)
{
    if (sideMark.empty())
        return false;
    const std::optional<std::int64_t> side = runOfMark(pairSection, sideMark, true);
    const std::optional<std::int64_t> state = runOfMark(pairSection, stateMark, false);
    return side && state && *side > *state;
}

bool RecoveryJournal::adoptMarks(const std::vector<std::pair<QString, std::string>>& marks)
{
    SqlTransaction transaction(db_);
    if (transaction.begin() != SQLITE_OK)
        return false;
    for (const auto& [pairSection, mark] : marks) {
        SqlStatement insert;
        if (insert.prepare(db_,
                "INSERT INTO marks(run, pair, mark) SELECT max(number), ?1, ?2 FROM runs HAVING max(number) IS NOT "
                "NULL")
            != SQLITE_OK)
            return false;
        bindText(insert, 1, pairSection);
        insert.bindText(2, mark);
        if (insert.step() != SQLITE_DONE)
            return false;
    }
    return transaction.commit() == SQLITE_OK;
}

bool RecoveryJournal::replacedBefore(
    const QString& pairSection, int dataSet, const std::string& key, std::uint64_t digest)
{
    SqlStatement select;
    if (select.prepare(db_,
            "SELECT 1 FROM changes JOIN sides ON changes.side = sides.id JOIN runs ON sides.run = runs.number"
            " WHERE sides.pair = ?1 AND sides.data_set = ?2 AND changes.record_key = ?3 AND changes.before IS NOT NULL"
            " AND record_digest(changes.before) = ?4 AND runs.job NOT LIKE 'undo of run %' LIMIT 1")
        != SQLITE_OK)
        return false;
    bindText(select, 1, pairSection);
    select.bindInt64(2, dataSet);
    select.bindBlob(3, key);
    select.bindInt64(4, static_cast<std::int64_t>(digest));
    return select.step() == SQLITE_ROW;
}

bool RecoveryJournal::drop(std::int64_t change)
{
    SqlStatement remove;
    if (remove.prepare(db_, "DELETE FROM changes WHERE id = ?1") != SQLITE_OK)
        return false;
    remove.bindInt64(1, change);
    return remove.step() == SQLITE_DONE;
}

bool RecoveryJournal::commitChanges()
{
    if (!exec("COMMIT")) {
        rollbackChanges();
        return false;
    }
    // A commit that cannot be flushed counts as failed: the databases'
    // batches are rolled back, and the entries, should they reach the disk
    // after all, tell of a run killed before its changes. A commit that
    // wrote nothing has nothing to flush.
    return sqlite3_total_changes64(db_) == changesBefore_ || flushCommit(db_, path_);
}

void RecoveryJournal::rollbackChanges()
{
    exec("ROLLBACK");
    sides_.clear(); // the sides made in the transaction are gone with it
}

bool RecoveryJournal::forget(std::int64_t run, int dataSet, bool secondary)
{
    SqlStatement remove;
    if (remove.prepare(db_,
            "DELETE FROM changes WHERE side IN"
            " (SELECT id FROM sides WHERE run = ?1 AND data_set = ?2 AND secondary = ?3)")
        != SQLITE_OK)
        return false;
    remove.bindInt64(1, run);
    remove.bindInt64(2, dataSet);
    remove.bindInt64(3, secondary ? 1 : 0);
    return remove.step() == SQLITE_DONE;
}

std::vector<JournalRun> RecoveryJournal::runs()
{
    std::vector<JournalRun> all;
    SqlStatement select;
    if (select.prepare(db_, std::string(RunColumns) + " ORDER BY number") != SQLITE_OK)
        return all;
    while (select.step() == SQLITE_ROW)
        all.push_back(runOf(select));
    return all;
}

std::optional<JournalRun> RecoveryJournal::run(std::int64_t number)
{
    SqlStatement select;
    if (select.prepare(db_, std::string(RunColumns) + " WHERE number = ?1") != SQLITE_OK)
        return std::nullopt;
    select.bindInt64(1, number);
    if (select.step() != SQLITE_ROW)
        return std::nullopt;
    return runOf(select);
}

std::vector<JournalEntry> RecoveryJournal::entries(std::int64_t run)
{
    std::vector<JournalEntry> all;
    SqlStatement select;
    if (select.prepare(db_,
            "SELECT data_set, caption, secondary, identity, file, pair, from_backup, record_key, change,"
            " before, after_digest, state_stamp, state_digest, state_base FROM changes JOIN sides ON changes.side"
            " = sides.id WHERE sides.run = ?1"
            " ORDER BY changes.id")
        != SQLITE_OK)
        return all;
    select.bindInt64(1, run);
    while (select.step() == SQLITE_ROW) {
        JournalEntry entry;
        entry.run = run;
        entry.dataSet = intColumn(select, 0);
        entry.caption = textColumn(select, 1);
        entry.secondary = select.columnInt64(2) != 0;
        entry.database.identity = textColumn(select, 3);
        entry.database.file = textColumn(select, 4);
        entry.database.pairSection = textColumn(select, 5);
        entry.database.fromBackup = select.columnInt64(6) != 0;
        entry.key = blobColumn(select, 7).value_or(std::string());
        entry.change = static_cast<JournalChange>(intColumn(select, 8));
        entry.before = blobColumn(select, 9);
        if (select.columnType(10) != SQLITE_NULL)
            entry.afterDigest = static_cast<std::uint64_t>(select.columnInt64(10));
        if (select.columnType(12) != SQLITE_NULL) {
            StateBefore state;
            state.stamp = select.columnDouble(11);
            state.digest = static_cast<std::uint64_t>(select.columnInt64(12));
            state.base = blobColumn(select, 13);
            if (!state.base && entry.before && recordDigest(*entry.before) == state.digest)
                state.base = entry.before;
            entry.stateBefore = std::move(state);
        }
        all.push_back(std::move(entry));
    }
    return all;
}

} // namespace corvane
