#include "sync/RecordState.h"

#include "base/RegularFile.h"
#include "settings/PrivateFolder.h"
#include "sync/WriteAheadLog.h"

#include <QDateTime>
#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <functional>

namespace corvane {

namespace {

// Long enough for a run that saves a million-record state while this one waits.
constexpr int BusyTimeoutMs = 60000;

constexpr const char* Schema
    = "CREATE TABLE IF NOT EXISTS pairs(id INTEGER PRIMARY KEY, section TEXT NOT NULL UNIQUE, saved TEXT,"
      " primary_mark TEXT, secondary_mark TEXT, primary_file TEXT, secondary_file TEXT);"
      "CREATE TABLE IF NOT EXISTS records(pair INTEGER NOT NULL, key BLOB NOT NULL, stamp REAL NOT NULL,"
      " digest INTEGER NOT NULL, PRIMARY KEY(pair, key)) WITHOUT ROWID;";

bool isDamage(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A prepared statement, finalized with its owner.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int prepared() const { return rc_; }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
};

int exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// The entries of the pair numbered id, in key order; SQLITE_DONE when all were read.
int readEntries(sqlite3* db, std::int64_t id, std::vector<StateEntry>& entries)
{
    Statement records(db, "SELECT key, stamp, digest FROM records WHERE pair = ?1 ORDER BY key");
    int rc = records.prepared();
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_bind_int64(records.get(), 1, id);
    while ((rc = sqlite3_step(records.get())) == SQLITE_ROW) {
        StateEntry entry;
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(records.get(), 0));
        entry.key.assign(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(records.get(), 0)));
        entry.stamp = sqlite3_column_double(records.get(), 1);
        entry.digest = std::bit_cast<std::uint64_t>(sqlite3_column_int64(records.get(), 2));
        entries.push_back(std::move(entry));
    }
    return rc;
}

} // namespace

std::optional<double> stampDays(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    std::array<char, 48> buffer {};
    if (text.empty() || text.size() >= buffer.size())
        return std::nullopt;
    std::size_t separators = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' || c == ',') {
            ++separators;
            buffer.at(i) = '.';
        } else if ((c >= '0' && c <= '9') || ((c == '-' || c == '+') && i == 0)) {
            buffer.at(i) = c;
        } else {
            return std::nullopt;
        }
    }
    if (separators > 1)
        return std::nullopt;
    const char* first = buffer.data() + (buffer[0] == '+' ? 1 : 0);
    const char* last = buffer.data() + text.size();
    double days = 0;
    const auto [end, error] = std::from_chars(first, last, days, std::chars_format::fixed);
    if (error != std::errc() || end != last)
        return std::nullopt;
    return days;
}

PairState::PairState(std::vector<StateEntry> entries, std::string primaryMark, std::string secondaryMark)
    : entries_(std::move(entries))
    , primaryMark_(std::move(primaryMark))
    , secondaryMark_(std::move(secondaryMark))
{
    const auto byKey = [](const StateEntry& a, const StateEntry& b) { return a.key < b.key; };
    if (!std::is_sorted(entries_.begin(), entries_.end(), byKey))
        std::sort(entries_.begin(), entries_.end(), byKey);
}

const StateEntry* PairState::find(std::string_view key) const
{
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
        [](const StateEntry& entry, std::string_view k) { return entry.key < k; });
    return it != entries_.end() && it->key == key ? &*it : nullptr;
}

RecordStateStore::RecordStateStore(const QString& path)
    : path_(path)
{
    if (path_.isEmpty())
        return;
    const bool existed = QFile::exists(path_);
    const int rc = openFile();
    if (rc == SQLITE_OK) {
        opened_ = existed ? Opened::Existing : Opened::Created;
    } else if (existed && isDamage(rc)) {
        setAsideDamaged();
    } else {
        close(); // busy beyond the timeout, or not ours to open: left untouched
        opened_ = Opened::Unavailable;
    }
}

RecordStateStore::~RecordStateStore()
{
    closeKeepingSmallLog(db_, path_);
    db_ = nullptr;
}

void RecordStateStore::close()
{
    if (db_)
        sqlite3_close_v2(db_); // the log as it is: a damaged file is set aside with it
    db_ = nullptr;
}

int RecordStateStore::openFile()
{
    // Something else under the file's name (a named pipe, a device) would
    // block the first read or swallow every write.
    if (const auto problem = regularFileProblem(path_); problem && problem->kind != FileProblem::Kind::Missing)
        return SQLITE_CANTOPEN;
    const QByteArray file = QFile::encodeName(path_);
    int rc = openWithKeptLog(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &db_);
    if (rc != SQLITE_OK)
        return rc;
    QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    sqlite3_busy_timeout(db_, BusyTimeoutMs);
    sqlite3_extended_result_codes(db_, 1);
    // WAL: a run reading its pair's state never waits for another run's save.
    // A save is one commit, flushed (synchronous FULL); closing keeps the
    // log while it is small (WriteAheadLog.h).
    keepWriteAheadLog(db_);
    rc = exec(db_, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;");
    if (rc == SQLITE_OK)
        rc = exec(db_, Schema);
    if (rc == SQLITE_OK)
        rc = addColumns();
    return rc;
}

int RecordStateStore::addColumns()
{
    // A file from before sync marks (or file fingerprints) has no place for
    // them; its states read as carrying none. Checked again under the write
    // lock: another run may be adding them at this moment.
    const auto hasColumns = [this](int& rc) {
        Statement columns(db_,
            "SELECT count(*) = 2 FROM pragma_table_info('pairs')"
            " WHERE name IN ('primary_mark', 'primary_file')");
        rc = columns.prepared();
        if (rc != SQLITE_OK)
            return false;
        rc = sqlite3_step(columns.get());
        const bool present = rc == SQLITE_ROW && sqlite3_column_int(columns.get(), 0) != 0;
        if (rc == SQLITE_ROW || rc == SQLITE_DONE)
            rc = SQLITE_OK;
        return present;
    };
    const auto addMissing = [this](const char* column) {
        const std::string present
            = std::string("SELECT 1 FROM pragma_table_info('pairs') WHERE name = '") + column + "'";
        Statement check(db_, present.c_str());
        int rc = check.prepared();
        if (rc != SQLITE_OK)
            return rc;
        if (sqlite3_step(check.get()) == SQLITE_ROW)
            return SQLITE_OK;
        return exec(db_, (std::string("ALTER TABLE pairs ADD COLUMN ") + column + " TEXT").c_str());
    };
    int rc = SQLITE_OK;
    if (hasColumns(rc) || rc != SQLITE_OK)
        return rc;
    rc = exec(db_, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK)
        return rc;
    for (const char* column : { "primary_mark", "secondary_mark", "primary_file", "secondary_file" })
        if (rc == SQLITE_OK)
            rc = addMissing(column);
    if (rc == SQLITE_OK)
        rc = exec(db_, "COMMIT");
    if (rc != SQLITE_OK)
        exec(db_, "ROLLBACK");
    return rc;
}

void RecordStateStore::setAsideDamaged()
{
    close();
    // Kept, not overwritten: what it held may still be worth a look.
    setAside_ = path_ + QStringLiteral(".damaged");
    for (int n = 2; QFile::exists(setAside_); ++n)
        setAside_ = path_ + QStringLiteral(".damaged-%1").arg(n);
    const bool moved = QFile::rename(path_, setAside_);
    for (const char* companion : { "-wal", "-shm" }) {
        const QString name = path_ + QLatin1String(companion);
        if (QFile::exists(name))
            QFile::rename(name, setAside_ + QLatin1String(companion));
    }
    if (!moved) {
        setAside_.clear();
        opened_ = Opened::Unavailable;
        return;
    }
    opened_ = openFile() == SQLITE_OK ? Opened::Replaced : Opened::Unavailable;
    if (opened_ == Opened::Unavailable)
        close();
}

std::optional<PairState> RecordStateStore::load(const QString& section, bool marksOnly)
{
    if (!db_)
        return std::nullopt;
    const QByteArray name = section.toUtf8();
    int rc = SQLITE_OK;
    std::optional<PairState> result;
    {
        Statement pair(
            db_, "SELECT id, primary_mark, secondary_mark, primary_file, secondary_file FROM pairs WHERE section = ?1");
        rc = pair.prepared();
        std::int64_t id = 0;
        bool found = false;
        std::string marks[2];
        std::string files[2];
        if (rc == SQLITE_OK) {
            sqlite3_bind_text(pair.get(), 1, name.constData(), static_cast<int>(name.size()), SQLITE_STATIC);
            rc = sqlite3_step(pair.get());
            if (rc == SQLITE_ROW) {
                id = sqlite3_column_int64(pair.get(), 0);
                for (int side = 0; side < 2; ++side) {
                    if (const unsigned char* text = sqlite3_column_text(pair.get(), side + 1))
                        marks[side] = reinterpret_cast<const char*>(text);
                    if (const unsigned char* text = sqlite3_column_text(pair.get(), side + 3))
                        files[side] = reinterpret_cast<const char*>(text);
                }
                found = true;
                rc = SQLITE_OK;
            }
        }
        if (found) {
            std::vector<StateEntry> entries;
            rc = marksOnly ? SQLITE_DONE : readEntries(db_, id, entries);
            if (rc == SQLITE_DONE) {
                result.emplace(std::move(entries), std::move(marks[0]), std::move(marks[1]));
                result->setFiles(std::move(files[0]), std::move(files[1]));
            }
        }
    }
    if (isDamage(rc))
        setAsideDamaged();
    return result;
}

bool RecordStateStore::save(
    const QString& section, std::vector<StateEntry> entries, std::string primaryMark, std::string secondaryMark)
{
    std::vector<PairStateSave> one;
    one.push_back(PairStateSave { section, std::move(entries), std::move(primaryMark), std::move(secondaryMark) });
    return saveAll(std::move(one));
}

bool RecordStateStore::inTransaction(const std::function<bool(int& rc)>& body)
{
    if (!db_)
        return false;
    int rc = exec(db_, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK)
        return false;
    bool ok = body(rc);
    if (ok) {
        rc = exec(db_, "COMMIT");
        ok = rc == SQLITE_OK;
    }
    if (!ok)
        exec(db_, "ROLLBACK");
    if (isDamage(rc))
        setAsideDamaged();
    return ok;
}

bool RecordStateStore::saveAll(std::vector<PairStateSave> pairs)
{
    return inTransaction([&](int& rc) {
        bool ok = true;
        for (std::size_t p = 0; ok && p < pairs.size(); ++p)
            ok = savePair(pairs[p], rc);
        return ok;
    });
}

bool RecordStateStore::savePair(PairStateSave& save, int& rc)
{
    std::vector<StateEntry>& entries = save.entries;
    // Inserting in key order keeps the table's pages filled in one sweep.
    std::stable_sort(
        entries.begin(), entries.end(), [](const StateEntry& a, const StateEntry& b) { return a.key < b.key; });
    const QByteArray name = save.section.toUtf8();
    const QByteArray savedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8();
    bool ok = true;
    std::int64_t id = 0;
    {
        Statement pair(db_,
            "INSERT INTO pairs(section, saved, primary_mark, secondary_mark, primary_file, secondary_file)"
            " VALUES(?1, ?2, ?3, ?4, ?5, ?6)"
            " ON CONFLICT(section) DO UPDATE SET saved = excluded.saved, primary_mark = excluded.primary_mark,"
            " secondary_mark = excluded.secondary_mark, primary_file = excluded.primary_file,"
            " secondary_file = excluded.secondary_file RETURNING id");
        ok = pair.prepared() == SQLITE_OK;
        if (ok) {
            sqlite3_bind_text(pair.get(), 1, name.constData(), static_cast<int>(name.size()), SQLITE_STATIC);
            sqlite3_bind_text(pair.get(), 2, savedAt.constData(), static_cast<int>(savedAt.size()), SQLITE_STATIC);
            const std::string* texts[]
                = { &save.primaryMark, &save.secondaryMark, &save.primaryFile, &save.secondaryFile };
            for (int column = 0; column < 4; ++column) {
                const std::string& text = *texts[column];
                if (text.empty())
                    sqlite3_bind_null(pair.get(), column + 3);
                else
                    sqlite3_bind_text(
                        pair.get(), column + 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
            }
            rc = sqlite3_step(pair.get());
            ok = rc == SQLITE_ROW;
            if (ok) {
                id = sqlite3_column_int64(pair.get(), 0);
                rc = sqlite3_step(pair.get());
                ok = rc == SQLITE_DONE;
            }
        }
    }
    // Only what differs from the saved state is written: a sync changes a
    // few records of many, and a rewrite of the whole pair would fill the
    // write-ahead log (and so cost a checkpoint, two more flushes) every run.
    std::vector<StateEntry> saved;
    if (ok) {
        rc = readEntries(db_, id, saved);
        ok = rc == SQLITE_DONE;
    }
    if (ok) {
        Statement remove(db_, "DELETE FROM records WHERE pair = ?1 AND key = ?2");
        Statement insert(db_, "INSERT OR REPLACE INTO records(pair, key, stamp, digest) VALUES(?1, ?2, ?3, ?4)");
        ok = remove.prepared() == SQLITE_OK && insert.prepared() == SQLITE_OK;
        const auto removeKey = [&](const std::string& key) {
            sqlite3_bind_int64(remove.get(), 1, id);
            sqlite3_bind_blob(remove.get(), 2, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            rc = sqlite3_step(remove.get());
            sqlite3_reset(remove.get());
            return rc == SQLITE_DONE;
        };
        const auto put = [&](const StateEntry& entry) {
            sqlite3_bind_int64(insert.get(), 1, id);
            sqlite3_bind_blob(insert.get(), 2, entry.key.data(), static_cast<int>(entry.key.size()), SQLITE_STATIC);
            sqlite3_bind_double(insert.get(), 3, entry.stamp);
            sqlite3_bind_int64(insert.get(), 4, std::bit_cast<std::int64_t>(entry.digest));
            rc = sqlite3_step(insert.get());
            sqlite3_reset(insert.get());
            return rc == SQLITE_DONE;
        };
        // Both lists in key order (bytewise, as SQLite orders blobs); of two
        // new entries with one key the later counts, as a replace would.
        std::size_t old = 0;
        for (std::size_t i = 0; ok && i < entries.size(); ++i) {
            if (i + 1 < entries.size() && entries[i + 1].key == entries[i].key)
                continue;
            const StateEntry& entry = entries[i];
            while (ok && old < saved.size() && saved[old].key < entry.key)
                ok = removeKey(saved[old++].key);
            const bool same = old < saved.size() && saved[old].key == entry.key;
            if (ok && !(same && saved[old].stamp == entry.stamp && saved[old].digest == entry.digest))
                ok = put(entry);
            if (same)
                ++old;
        }
        while (ok && old < saved.size())
            ok = removeKey(saved[old++].key);
    }
    return ok;
}

bool RecordStateStore::forgetRecords(const std::vector<PairStateKeys>& pairs)
{
    return inTransaction([&](int& rc) {
        Statement remove(
            db_, "DELETE FROM records WHERE pair = (SELECT id FROM pairs WHERE section = ?1) AND key = ?2");
        Statement mark(db_,
            "UPDATE pairs SET primary_mark = CASE WHEN ?2 = '' THEN primary_mark ELSE ?2 END,"
            " secondary_mark = CASE WHEN ?3 = '' THEN secondary_mark ELSE ?3 END,"
            " primary_file = NULL, secondary_file = NULL WHERE section = ?1");
        bool ok = remove.prepared() == SQLITE_OK && mark.prepared() == SQLITE_OK;
        const auto bindText = [](sqlite3_stmt* statement, int index, const auto& text) {
            sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        };
        const auto step = [&rc](sqlite3_stmt* statement) {
            rc = sqlite3_step(statement);
            sqlite3_reset(statement);
            return rc == SQLITE_DONE;
        };
        for (std::size_t p = 0; ok && p < pairs.size(); ++p) {
            const QByteArray name = pairs[p].section.toUtf8();
            bindText(mark.get(), 1, name);
            bindText(mark.get(), 2, pairs[p].primaryMark);
            bindText(mark.get(), 3, pairs[p].secondaryMark);
            ok = step(mark.get());
            for (std::size_t k = 0; ok && k < pairs[p].keys.size(); ++k) {
                const std::string& key = pairs[p].keys[k];
                bindText(remove.get(), 1, name);
                sqlite3_bind_blob(remove.get(), 2, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
                ok = step(remove.get());
            }
        }
        return ok;
    });
}

QString recordStateFile()
{
    return keptFileInPrivateFolder(KeptFile::RecordState);
}

} // namespace corvane
