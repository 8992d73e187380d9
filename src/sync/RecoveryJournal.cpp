#include "sync/RecoveryJournal.h"

#include "base/RegularFile.h"
#include "database/RecordDigest.h"
#include "settings/PrivateFolder.h"
#include "sync/WriteAheadLog.h"

#include <QDateTime>
#include <QFile>

#include <sqlite3.h>

namespace corvane {

namespace {

// A run's changes are kept per side it changed (a data set's database on
// one side of the pair): the side's names once, then for every record its
// key, the record as it was before and a digest of what the run left, which
// is all an undo needs to tell a record changed since.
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
    after_digest INTEGER
);
CREATE INDEX IF NOT EXISTS changes_by_side ON changes(side);
CREATE TABLE IF NOT EXISTS marks (
    run INTEGER NOT NULL REFERENCES runs(number) ON DELETE CASCADE,
    pair TEXT NOT NULL,  -- the pair's section, "primary-identity@secondary-identity"
    mark TEXT NOT NULL   -- the sync mark the run wrote into both databases of the pair
);
CREATE INDEX IF NOT EXISTS marks_by_pair ON marks(pair, mark);
)";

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

QString textColumn(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text) : QString();
}

std::optional<std::string> blobColumn(sqlite3_stmt* statement, int column)
{
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return std::nullopt;
    const void* data = sqlite3_column_blob(statement, column);
    const int size = sqlite3_column_bytes(statement, column);
    return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
}

void bindText(sqlite3_stmt* statement, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void bindDigest(sqlite3_stmt* statement, int index, std::optional<std::uint64_t> digest)
{
    if (!digest)
        sqlite3_bind_null(statement, index);
    else
        sqlite3_bind_int64(statement, index, static_cast<sqlite3_int64>(*digest));
}

// Bound without a copy: the blob must outlive the statement's step, and the
// binding is cleared after it.
void bindBlob(sqlite3_stmt* statement, int index, const std::optional<std::string>& blob)
{
    if (!blob)
        sqlite3_bind_null(statement, index);
    else
        sqlite3_bind_blob64(statement, index, blob->data(), blob->size(), SQLITE_STATIC);
}

// A prepared statement that finalises itself.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return statement_; }
    explicit operator bool() const { return statement_ != nullptr; }

private:
    sqlite3_stmt* statement_ = nullptr;
};

JournalRun runOf(sqlite3_stmt* statement)
{
    JournalRun run;
    run.number = sqlite3_column_int64(statement, 0);
    run.started = textColumn(statement, 1);
    run.job = textColumn(statement, 2);
    run.outcome = textColumn(statement, 3);
    run.overwritten = sqlite3_column_int64(statement, 4);
    run.deleted = sqlite3_column_int64(statement, 5);
    run.created = sqlite3_column_int64(statement, 6);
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
    sqlite3* db = nullptr;
    const int opened = openWithKeptLog(
        path.toUtf8(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, &db); // one thread uses it
    if (opened != SQLITE_OK) {
        error = QStringLiteral("The recovery journal %1 could not be opened: %2")
                    .arg(path, QString::fromUtf8(sqlite3_errstr(opened)));
        sqlite3_close(db);
        return nullptr;
    }
    // It holds the records themselves: the owner's alone, as are the
    // side files SQLite makes next to it (they take the file's mode).
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    sqlite3_busy_timeout(db, 10'000);
    sqlite3_create_function(
        db, "record_digest", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, recordDigestFunction, nullptr, nullptr);
    std::unique_ptr<RecoveryJournal> journal(new RecoveryJournal(db, path));
    // WAL: every commit is atomic. Only the commit of a run's changes is
    // flushed to the disk (synchronous FULL, see beginChanges), since it must
    // be there before the databases' batches commit; the rest (a run begun,
    // finished, pruned, a rolled-back batch forgotten, the file migrated) is
    // made durable by the next flushed commit, and a power cut before that
    // leaves a run that looks killed midway, which it then was for all
    // anyone can tell. Closing keeps the log while it is small
    // (WriteAheadLog.h).
    keepWriteAheadLog(db);
    if (!journal->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;")
        || !journal->exec(Schema) || !journal->migrate()) {
        error = QStringLiteral("The recovery journal %1 could not be read: %2")
                    .arg(path, QString::fromUtf8(sqlite3_errmsg(db)));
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
    sqlite3_finalize(insert_);
    sqlite3_finalize(insertSide_);
    closeKeepingSmallLog(db_, path_);
}

bool RecoveryJournal::exec(const char* sql)
{
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool RecoveryJournal::migrate()
{
    {
        Statement old(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'entries'");
        if (!old)
            return false;
        if (sqlite3_step(old.get()) != SQLITE_ROW)
            return true;
    }
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    if (exec(MigrateEntries) && exec("COMMIT"))
        return true;
    exec("ROLLBACK");
    return false;
}

bool RecoveryJournal::prune(int keepRuns, int keepDays)
{
    Statement remove(db_,
        "DELETE FROM runs WHERE number NOT IN (SELECT number FROM runs ORDER BY number DESC LIMIT ?1)"
        " AND started < ?2");
    if (!remove)
        return false;
    sqlite3_bind_int(remove.get(), 1, keepRuns);
    const QString cutoff
        = QDateTime::currentDateTimeUtc().addDays(-keepDays).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    bindText(remove.get(), 2, cutoff);
    return sqlite3_step(remove.get()) == SQLITE_DONE;
}

std::int64_t RecoveryJournal::beginRun(const QString& job)
{
    Statement insert(db_, "INSERT INTO runs(started, job, outcome) VALUES (?1, ?2, 'running')");
    if (!insert)
        return 0;
    bindText(insert.get(), 1, nowText());
    bindText(insert.get(), 2, job);
    if (sqlite3_step(insert.get()) != SQLITE_DONE)
        return 0;
    return sqlite3_last_insert_rowid(db_);
}

bool RecoveryJournal::finishRun(std::int64_t run, const QString& outcome)
{
    // The outcome and the counts together, or neither.
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    bool ok = false;
    {
        Statement update(db_, "UPDATE runs SET outcome = ?1 WHERE number = ?2");
        if (update) {
            bindText(update.get(), 1, outcome);
            sqlite3_bind_int64(update.get(), 2, run);
            ok = sqlite3_step(update.get()) == SQLITE_DONE && updateCounts(run);
        }
    }
    if (ok && exec("COMMIT"))
        return true;
    exec("ROLLBACK");
    return false;
}

bool RecoveryJournal::updateCounts(std::int64_t run)
{
    Statement update(db_,
        "UPDATE runs SET"
        " overwritten = (SELECT count(*) FROM changes JOIN sides ON changes.side = sides.id"
        "  WHERE sides.run = ?1 AND change = 0),"
        " deleted = (SELECT count(*) FROM changes JOIN sides ON changes.side = sides.id"
        "  WHERE sides.run = ?1 AND change = 1),"
        " created = (SELECT count(*) FROM changes JOIN sides ON changes.side = sides.id"
        "  WHERE sides.run = ?1 AND change = 2)"
        " WHERE number = ?1");
    if (!update)
        return false;
    sqlite3_bind_int64(update.get(), 1, run);
    return sqlite3_step(update.get()) == SQLITE_DONE;
}

bool RecoveryJournal::beginChanges()
{
    // The one commit of a run that is flushed: what a run replaces is on the
    // disk before anything is replaced.
    if (exec("PRAGMA synchronous=FULL") && exec("BEGIN IMMEDIATE"))
        return true;
    exec("PRAGMA synchronous=NORMAL");
    return false;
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
    if (!insertSide_
        && sqlite3_prepare_v2(db_,
               "INSERT INTO sides(run, data_set, caption, secondary, identity, file, pair, from_backup)"
               " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
               -1, &insertSide_, nullptr)
            != SQLITE_OK)
        return 0;
    sqlite3_reset(insertSide_);
    sqlite3_bind_int64(insertSide_, 1, entry.run);
    sqlite3_bind_int(insertSide_, 2, entry.dataSet);
    bindText(insertSide_, 3, entry.caption);
    sqlite3_bind_int(insertSide_, 4, entry.secondary ? 1 : 0);
    bindText(insertSide_, 5, entry.database.identity);
    bindText(insertSide_, 6, entry.database.file);
    bindText(insertSide_, 7, entry.database.pairSection);
    sqlite3_bind_int(insertSide_, 8, entry.database.fromBackup ? 1 : 0);
    if (sqlite3_step(insertSide_) != SQLITE_DONE)
        return 0;
    const std::int64_t id = sqlite3_last_insert_rowid(db_);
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
    if (!insert_
        && sqlite3_prepare_v2(db_,
               "INSERT INTO changes(side, record_key, change, before, after_digest) VALUES (?1, ?2, ?3, ?4, ?5)", -1,
               &insert_, nullptr)
            != SQLITE_OK)
        return 0;
    sqlite3_reset(insert_);
    sqlite3_bind_int64(insert_, 1, side);
    sqlite3_bind_blob64(insert_, 2, entry.key.data(), entry.key.size(), SQLITE_STATIC);
    sqlite3_bind_int(insert_, 3, static_cast<int>(entry.change));
    bindBlob(insert_, 4, entry.before);
    bindDigest(insert_, 5, entry.afterDigest);
    const bool done = sqlite3_step(insert_) == SQLITE_DONE;
    sqlite3_clear_bindings(insert_); // the key and the record were bound without a copy
    return done ? sqlite3_last_insert_rowid(db_) : 0;
}

bool RecoveryJournal::recordMark(std::int64_t run, const QString& pairSection, const std::string& mark)
{
    Statement insert(db_, "INSERT INTO marks(run, pair, mark) VALUES (?1, ?2, ?3)");
    if (!insert)
        return false;
    sqlite3_bind_int64(insert.get(), 1, run);
    bindText(insert.get(), 2, pairSection);
    sqlite3_bind_text(insert.get(), 3, mark.data(), static_cast<int>(mark.size()), SQLITE_STATIC);
    return sqlite3_step(insert.get()) == SQLITE_DONE;
}

std::optional<std::int64_t> RecoveryJournal::runOfMark(const QString& pairSection, const std::string& mark)
{
    Statement select(db_, "SELECT max(run) FROM marks WHERE pair = ?1 AND mark = ?2");
    if (!select)
        return std::nullopt;
    bindText(select.get(), 1, pairSection);
    sqlite3_bind_text(select.get(), 2, mark.data(), static_cast<int>(mark.size()), SQLITE_STATIC);
    if (sqlite3_step(select.get()) != SQLITE_ROW || sqlite3_column_type(select.get(), 0) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int64(select.get(), 0);
}

bool RecoveryJournal::markWrittenSince(
    const QString& pairSection, const std::string& sideMark, const std::string& stateMark)
{
    if (sideMark.empty())
        return false;
    const std::optional<std::int64_t> side = runOfMark(pairSection, sideMark);
    const std::optional<std::int64_t> state = runOfMark(pairSection, stateMark);
    return side && state && *side > *state;
}

bool RecoveryJournal::adoptMarks(const std::vector<std::pair<QString, std::string>>& marks)
{
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    for (const auto& [pairSection, mark] : marks) {
        Statement insert(db_,
            "INSERT INTO marks(run, pair, mark) SELECT max(number), ?1, ?2 FROM runs HAVING max(number) IS NOT NULL");
        if (!insert) {
            exec("ROLLBACK");
            return false;
        }
        bindText(insert.get(), 1, pairSection);
        sqlite3_bind_text(insert.get(), 2, mark.data(), static_cast<int>(mark.size()), SQLITE_STATIC);
        if (sqlite3_step(insert.get()) != SQLITE_DONE) {
            exec("ROLLBACK");
            return false;
        }
    }
    if (exec("COMMIT"))
        return true;
    exec("ROLLBACK");
    return false;
}

bool RecoveryJournal::replacedBefore(
    const QString& pairSection, int dataSet, const std::string& key, std::uint64_t digest)
{
    Statement select(db_,
        "SELECT 1 FROM changes JOIN sides ON changes.side = sides.id WHERE sides.pair = ?1 AND sides.data_set = ?2"
        " AND changes.record_key = ?3 AND changes.before IS NOT NULL AND record_digest(changes.before) = ?4 LIMIT 1");
    if (!select)
        return false;
    bindText(select.get(), 1, pairSection);
    sqlite3_bind_int(select.get(), 2, dataSet);
    sqlite3_bind_blob64(select.get(), 3, key.data(), key.size(), SQLITE_STATIC);
    sqlite3_bind_int64(select.get(), 4, static_cast<sqlite3_int64>(digest));
    return sqlite3_step(select.get()) == SQLITE_ROW;
}

bool RecoveryJournal::drop(std::int64_t change)
{
    Statement remove(db_, "DELETE FROM changes WHERE id = ?1");
    if (!remove)
        return false;
    sqlite3_bind_int64(remove.get(), 1, change);
    return sqlite3_step(remove.get()) == SQLITE_DONE;
}

bool RecoveryJournal::commitChanges()
{
    if (!exec("COMMIT")) {
        rollbackChanges();
        return false;
    }
    exec("PRAGMA synchronous=NORMAL");
    return true;
}

void RecoveryJournal::rollbackChanges()
{
    exec("ROLLBACK");
    exec("PRAGMA synchronous=NORMAL");
    sides_.clear(); // the sides made in the transaction are gone with it
}

bool RecoveryJournal::forget(std::int64_t run, int dataSet, bool secondary)
{
    Statement remove(db_,
        "DELETE FROM changes WHERE side IN"
        " (SELECT id FROM sides WHERE run = ?1 AND data_set = ?2 AND secondary = ?3)");
    if (!remove)
        return false;
    sqlite3_bind_int64(remove.get(), 1, run);
    sqlite3_bind_int(remove.get(), 2, dataSet);
    sqlite3_bind_int(remove.get(), 3, secondary ? 1 : 0);
    return sqlite3_step(remove.get()) == SQLITE_DONE;
}

std::vector<JournalRun> RecoveryJournal::runs()
{
    std::vector<JournalRun> all;
    Statement select(db_, (std::string(RunColumns) + " ORDER BY number").c_str());
    while (select && sqlite3_step(select.get()) == SQLITE_ROW)
        all.push_back(runOf(select.get()));
    return all;
}

std::optional<JournalRun> RecoveryJournal::run(std::int64_t number)
{
    Statement select(db_, (std::string(RunColumns) + " WHERE number = ?1").c_str());
    if (!select)
        return std::nullopt;
    sqlite3_bind_int64(select.get(), 1, number);
    if (sqlite3_step(select.get()) != SQLITE_ROW)
        return std::nullopt;
    return runOf(select.get());
}

std::vector<JournalEntry> RecoveryJournal::entries(std::int64_t run)
{
    std::vector<JournalEntry> all;
    Statement select(db_,
        "SELECT data_set, caption, secondary, identity, file, pair, from_backup, record_key, change,"
        " before, after_digest FROM changes JOIN sides ON changes.side = sides.id WHERE sides.run = ?1"
        " ORDER BY changes.id");
    if (!select)
        return all;
    sqlite3_bind_int64(select.get(), 1, run);
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
        JournalEntry entry;
        entry.run = run;
        entry.dataSet = sqlite3_column_int(select.get(), 0);
        entry.caption = textColumn(select.get(), 1);
        entry.secondary = sqlite3_column_int(select.get(), 2) != 0;
        entry.database.identity = textColumn(select.get(), 3);
        entry.database.file = textColumn(select.get(), 4);
        entry.database.pairSection = textColumn(select.get(), 5);
        entry.database.fromBackup = sqlite3_column_int(select.get(), 6) != 0;
        entry.key = blobColumn(select.get(), 7).value_or(std::string());
        entry.change = static_cast<JournalChange>(sqlite3_column_int(select.get(), 8));
        entry.before = blobColumn(select.get(), 9);
        if (sqlite3_column_type(select.get(), 10) != SQLITE_NULL)
            entry.afterDigest = static_cast<std::uint64_t>(sqlite3_column_int64(select.get(), 10));
        all.push_back(std::move(entry));
    }
    return all;
}

} // namespace corvane
