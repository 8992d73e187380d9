#include "sync/RecordState.h"

#include "base/RegularFile.h"
#include "database/RecordDigest.h"
#include "engine/SqlStatement.h"
#include "settings/PrivateFolder.h"
#include "sync/KeptFileProblem.h"
#include "sync/KeptFileShape.h"
#include "sync/WriteAheadLog.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <functional>

namespace corvane {

namespace {

using engine::executeSql;
using engine::SqlStatement;
using engine::SqlTransaction;

// Long enough for a run that saves a million-record state while this one waits.
constexpr int BusyTimeoutMs = 60000;

constexpr const char* Schema
    = "CREATE TABLE IF NOT EXISTS pairs(id INTEGER PRIMARY KEY, section TEXT NOT NULL UNIQUE, saved TEXT,"
      " primary_mark TEXT, secondary_mark TEXT, primary_file TEXT, secondary_file TEXT, last_sync TEXT);"
      "CREATE TABLE IF NOT EXISTS records(pair INTEGER NOT NULL, key BLOB NOT NULL, stamp REAL NOT NULL,"
      " digest INTEGER NOT NULL, PRIMARY KEY(pair, key)) WITHOUT ROWID;"
      // A record's base version: its data as both sides held it at the last
      // sync, for merging edits made on both sides since. Apart from the
      // records, so that reading a state's keys and digests does not read
      // every record's data too; gone with its record, whoever deletes it.
      "CREATE TABLE IF NOT EXISTS bases(pair INTEGER NOT NULL, key BLOB NOT NULL, data BLOB NOT NULL,"
      " PRIMARY KEY(pair, key)) WITHOUT ROWID;"
      "CREATE TRIGGER IF NOT EXISTS base_goes_with_record AFTER DELETE ON records"
      " BEGIN DELETE FROM bases WHERE pair = old.pair AND key = old.key; END;";

// All a record-state file holds, in every version so far.
const KeptFileShape StateShape {
    {
        { "pairs", { "id", "section", "saved" },
            { "primary_mark", "secondary_mark", "primary_file", "secondary_file", "bases_complete", "last_sync" } },
        { "records", { "pair", "key", "stamp", "digest" } },
        { "bases", { "pair", "key", "data" } },
    },
    { "base_goes_with_record" },
};

// A base version as stored: a first byte 0 and the data, or 1 and the data
// compressed, whichever is shorter. Most records are too short for
// compression to pay; long notes and addresses are not.
std::string packBase(std::string_view data)
{
    const QByteArray compressed
        = qCompress(reinterpret_cast<const uchar*>(data.data()), static_cast<qsizetype>(data.size()), 9);
    std::string packed;
    if (static_cast<std::size_t>(compressed.size()) < data.size()) {
        packed.push_back('\1');
        packed.append(compressed.constData(), static_cast<std::size_t>(compressed.size()));
    } else {
        packed.push_back('\0');
        packed.append(data);
    }
    return packed;
}

std::optional<std::string> unpackBase(std::string_view packed)
{
    if (packed.empty())
        return std::nullopt;
    const std::string_view body = packed.substr(1);
    if (packed.front() == '\0')
        return std::string(body);
    if (packed.front() != '\1')
        return std::nullopt;
    const QByteArray data
        = qUncompress(reinterpret_cast<const uchar*>(body.data()), static_cast<qsizetype>(body.size()));
    if (data.isEmpty())
        return std::nullopt; // damaged: no record's data is empty
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

bool isDamage(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// The entries of the pair numbered id, in key order; SQLITE_DONE when all were read.
int readEntries(sqlite3* db, std::int64_t id, std::vector<StateEntry>& entries)
{
    SqlStatement records;
    int rc = records.prepare(db, "SELECT key, stamp, digest FROM records WHERE pair = ?1 ORDER BY key");
    if (rc != SQLITE_OK)
        return rc;
    records.bindInt64(1, id);
    while ((rc = records.step()) == SQLITE_ROW) {
        StateEntry entry;
        entry.key = std::string(records.columnBlob(0));
        entry.stamp = records.columnDouble(1);
        entry.digest = std::bit_cast<std::uint64_t>(records.columnInt64(2));
        entries.push_back(std::move(entry));
    }
    return rc;
}

// Writes base versions, each read from a side as it is now. Only the
// version the state's digest names is kept: a record changed since it was
// read has no base, and its next conflict is whole-record.
class BaseWriter {
public:
    BaseWriter(sqlite3* db, const RecordReader& readRecord, int& rc)
        : readRecord_(readRecord)
        , rc_(rc)
    {
        if (!readRecord_)
            return;
        rc_ = insert_.prepare(db, "INSERT OR REPLACE INTO bases(pair, key, data) VALUES(?1, ?2, ?3)");
        if (rc_ == SQLITE_OK)
            rc_ = drop_.prepare(db, "DELETE FROM bases WHERE pair = ?1 AND key = ?2");
    }

    bool prepared() const { return rc_ == SQLITE_OK; }

    bool put(std::int64_t pair, const StateEntry& entry)
    {
        const std::optional<std::string> data = readRecord_(entry.key);
        const bool known = data && recordDigest(*data) == entry.digest;
        SqlStatement& statement = known ? insert_ : drop_;
        statement.bindInt64(1, pair);
        statement.bindBlob(2, entry.key);
        std::string packed;
        if (known) {
            packed = packBase(*data);
            statement.bindBlob(3, packed);
        }
        rc_ = statement.step();
        statement.resetKeepingBindings();
        return rc_ == SQLITE_DONE;
    }

private:
    const RecordReader& readRecord_;
    int& rc_;
    SqlStatement insert_;
    SqlStatement drop_;
};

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
    int rc = openKeptLogFile(path_, StateShape, 0, BusyTimeoutMs, &db_);
    if (rc != SQLITE_OK)
        return rc;
    // WAL: a run reading its pair's state never waits for another run's save.
    // A save is one commit, written unflushed (synchronous NORMAL) and then
    // flushed, with a copy of a log grown large into the file (see
    // inTransaction); closing keeps the log while it is small
    // (WriteAheadLog.h). The tables made in a new file and the columns added
    // to an older one ride on the next save's flush.
    rc = executeSql(db_, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
    if (rc == SQLITE_OK)
        rc = executeSql(db_, Schema);
    if (rc == SQLITE_OK)
        rc = addColumns();
    return rc;
}

int RecordStateStore::addColumns()
{
    // A file from before sync marks (or file fingerprints, or the moment of
    // the sync) has no place for them; its states read as carrying none.
    // Checked again under the write lock: another run may be adding them at
    // this moment.
    const auto hasColumns = [this](int& rc) {
        SqlStatement columns;
        rc = columns.prepare(db_,
            "SELECT count(*) = 4 FROM pragma_table_info('pairs')"
            " WHERE name IN ('primary_mark', 'primary_file', 'bases_complete', 'last_sync')");
        if (rc != SQLITE_OK)
            return false;
        rc = columns.step();
        const bool present = rc == SQLITE_ROW && columns.columnInt64(0) != 0;
        if (rc == SQLITE_ROW || rc == SQLITE_DONE)
            rc = SQLITE_OK;
        return present;
    };
    const auto addMissing = [this](const char* column) {
        SqlStatement check;
        const int rc = check.prepare(db_, "SELECT 1 FROM pragma_table_info('pairs') WHERE name = ?1");
        if (rc != SQLITE_OK)
            return rc;
        check.bindText(1, column);
        if (check.step() == SQLITE_ROW)
            return SQLITE_OK;
        // A column's name cannot be bound: only the fixed names below reach here.
        return executeSql(db_, (std::string("ALTER TABLE pairs ADD COLUMN ") + column + " TEXT").c_str());
    };
    int rc = SQLITE_OK;
    if (hasColumns(rc) || rc != SQLITE_OK)
        return rc;
    SqlTransaction transaction(db_);
    rc = transaction.begin();
    if (rc != SQLITE_OK)
        return rc;
    for (const char* column :
        { "primary_mark", "secondary_mark", "primary_file", "secondary_file", "bases_complete", "last_sync" })
        if (rc == SQLITE_OK)
            rc = addMissing(column);
    if (rc == SQLITE_OK)
        rc = transaction.commit();
    return rc;
}

void RecordStateStore::setAsideDamaged()
{
    close();
    setAside_ = setKeptFileAside(path_);
    if (setAside_.isEmpty()) {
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
    const std::string name = section.toStdString();
    int rc = SQLITE_OK;
    std::optional<PairState> result;
    {
        SqlStatement pair;
        rc = pair.prepare(db_,
            "SELECT id, primary_mark, secondary_mark, primary_file, secondary_file, last_sync FROM pairs"
            " WHERE section = ?1");
        std::int64_t id = 0;
        bool found = false;
        std::string marks[2];
        std::string files[2];
        std::string lastSync;
        if (rc == SQLITE_OK) {
            pair.bindText(1, name);
            rc = pair.step();
            if (rc == SQLITE_ROW) {
                id = pair.columnInt64(0);
                for (int side = 0; side < 2; ++side) {
                    marks[side] = std::string(pair.columnText(side + 1));
                    files[side] = std::string(pair.columnText(side + 3));
                }
                lastSync = std::string(pair.columnText(5));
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
                result->setLastSync(std::move(lastSync));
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
    int rc = SQLITE_OK;
    bool ok = false;
    problem_.clear();
    const std::int64_t changesBefore = sqlite3_total_changes64(db_);
    {
        SqlTransaction transaction(db_);
        rc = transaction.begin();
        if (rc != SQLITE_OK) {
            problem_ = keptFileProblem(db_, rc, path_);
            return false;
        }
        ok = body(rc);
        if (ok) {
            rc = transaction.commit();
            // Flushed after the commit (when it wrote anything), the log
            // copied into the file with that flush once it has grown large
            // (flushCommit).
            ok = rc == SQLITE_OK && (sqlite3_total_changes64(db_) == changesBefore || flushCommit(db_, path_));
        }
        // Said before the rollback, which may fail for the same cause.
        if (!ok)
            problem_ = rc == SQLITE_OK ? QStringLiteral("it could not be flushed to the disk")
                                       : keptFileProblem(db_, rc, path_);
    } // rolled back here unless committed, before a damaged file is set aside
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
    const std::string name = save.section.toStdString();
    const std::string savedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    bool ok = true;
    std::int64_t id = 0;
    bool basesComplete = false; // every record of the pair has its base version, where it could be read
    {
        SqlStatement pair;
        ok = pair.prepare(db_,
                 "INSERT INTO pairs(section, saved, primary_mark, secondary_mark, primary_file, secondary_file,"
                 " last_sync) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)"
                 " ON CONFLICT(section) DO UPDATE SET saved = excluded.saved, primary_mark = excluded.primary_mark,"
                 " secondary_mark = excluded.secondary_mark, primary_file = excluded.primary_file,"
                 " secondary_file = excluded.secondary_file, last_sync = coalesce(excluded.last_sync, last_sync)"
                 " RETURNING id, bases_complete IS NOT NULL")
            == SQLITE_OK;
        if (ok) {
            pair.bindText(1, name);
            pair.bindText(2, savedAt);
            const std::string* texts[]
                = { &save.primaryMark, &save.secondaryMark, &save.primaryFile, &save.secondaryFile, &save.lastSync };
            for (int column = 0; column < 5; ++column) {
                const std::string& text = *texts[column];
                if (text.empty())
                    pair.bindNull(column + 3);
                else
                    pair.bindText(column + 3, text);
            }
            rc = pair.step();
            ok = rc == SQLITE_ROW;
            if (ok) {
                id = pair.columnInt64(0);
                basesComplete = pair.columnInt64(1) != 0;
                rc = pair.step();
                ok = rc == SQLITE_DONE;
            }
        }
    }
    BaseWriter bases(db_, save.readRecord, rc);
    ok = ok && (!save.readRecord || bases.prepared());
    // Only what differs from the saved state is written: a sync changes a
    // few records of many, and a rewrite of the whole pair would fill the
    // write-ahead log (and so cost a checkpoint, two more flushes) every run.
    std::vector<StateEntry> saved;
    if (ok) {
        rc = readEntries(db_, id, saved);
        ok = rc == SQLITE_DONE;
    }
    if (ok) {
        SqlStatement remove;
        SqlStatement insert;
        ok = remove.prepare(db_, "DELETE FROM records WHERE pair = ?1 AND key = ?2") == SQLITE_OK
            && insert.prepare(db_, "INSERT OR REPLACE INTO records(pair, key, stamp, digest) VALUES(?1, ?2, ?3, ?4)")
                == SQLITE_OK;
        const auto removeKey = [&](const std::string& key) {
            remove.bindInt64(1, id);
            remove.bindBlob(2, key);
            rc = remove.step();
            remove.resetKeepingBindings();
            return rc == SQLITE_DONE;
        };
        const auto put = [&](const StateEntry& entry) {
            insert.bindInt64(1, id);
            insert.bindBlob(2, entry.key);
            insert.bindDouble(3, entry.stamp);
            insert.bindInt64(4, std::bit_cast<std::int64_t>(entry.digest));
            rc = insert.step();
            insert.resetKeepingBindings();
            // Where bases are still to be filled in, they all are below.
            return rc == SQLITE_DONE && (!save.readRecord || !basesComplete || bases.put(id, entry));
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
    // A state kept by a version that stored no base versions gets them all
    // once; from then on only the records a sync changed are read.
    if (ok && save.readRecord && !basesComplete) {
        for (std::size_t i = 0; ok && i < entries.size(); ++i)
            ok = bases.put(id, entries[i]);
        if (ok) {
            SqlStatement complete;
            ok = (rc = complete.prepare(db_, "UPDATE pairs SET bases_complete = '1' WHERE id = ?1")) == SQLITE_OK;
            if (ok) {
                complete.bindInt64(1, id);
                ok = (rc = complete.step()) == SQLITE_DONE;
            }
        }
    }
    return ok;
}

std::optional<std::string> RecordStateStore::loadBase(
    const QString& section, const std::string& key, std::uint64_t digest)
{
    if (!db_)
        return std::nullopt;
    SqlStatement base;
    int rc = base.prepare(
        db_, "SELECT data FROM bases WHERE pair = (SELECT id FROM pairs WHERE section = ?1) AND key = ?2");
    std::optional<std::string> data;
    if (rc == SQLITE_OK) {
        const std::string name = section.toStdString();
        base.bindText(1, name);
        base.bindBlob(2, key);
        rc = base.step();
        if (rc == SQLITE_ROW)
            data = unpackBase(base.columnBlob(0));
    }
    if (isDamage(rc))
        setAsideDamaged();
    // A base that is not the state's version (damaged, or left by a version
    // that did not keep bases up to date) is no base.
    if (data && recordDigest(*data) != digest)
        data.reset();
    return data;
}

bool RecordStateStore::forgetRecords(const std::vector<PairStateKeys>& pairs)
{
    return inTransaction([&](int& rc) {
        SqlStatement remove;
        SqlStatement mark;
        bool ok = remove.prepare(
                      db_, "DELETE FROM records WHERE pair = (SELECT id FROM pairs WHERE section = ?1) AND key = ?2")
                == SQLITE_OK
            && mark.prepare(db_,
                   "UPDATE pairs SET primary_mark = CASE WHEN ?2 = '' THEN primary_mark ELSE ?2 END,"
                   " secondary_mark = CASE WHEN ?3 = '' THEN secondary_mark ELSE ?3 END,"
                   " primary_file = NULL, secondary_file = NULL WHERE section = ?1")
                == SQLITE_OK;
        const auto step = [&rc](SqlStatement& statement) {
            rc = statement.step();
            statement.resetKeepingBindings();
            return rc == SQLITE_DONE;
        };
        SqlStatement restore;
        SqlStatement putBase;
        SqlStatement dropBase;
        ok = ok
            && restore.prepare(db_,
                   "UPDATE records SET stamp = ?3, digest = ?4 WHERE pair = (SELECT id FROM pairs WHERE section = ?1)"
                   " AND key = ?2 AND digest = ?5")
                == SQLITE_OK
            && putBase.prepare(
                   db_, "INSERT OR REPLACE INTO bases(pair, key, data) SELECT id, ?2, ?3 FROM pairs WHERE section = ?1")
                == SQLITE_OK
            && dropBase.prepare(
                   db_, "DELETE FROM bases WHERE pair = (SELECT id FROM pairs WHERE section = ?1) AND key = ?2")
                == SQLITE_OK;
        const auto drop = [&](const std::string& name, const std::string& key) {
            remove.bindText(1, name);
            remove.bindBlob(2, key);
            return step(remove);
        };
        for (std::size_t p = 0; ok && p < pairs.size(); ++p) {
            const std::string name = pairs[p].section.toStdString();
            mark.bindText(1, name);
            mark.bindText(2, pairs[p].primaryMark);
            mark.bindText(3, pairs[p].secondaryMark);
            ok = step(mark);
            for (std::size_t k = 0; ok && k < pairs[p].keys.size(); ++k)
                ok = drop(name, pairs[p].keys[k]);
            for (std::size_t r = 0; ok && r < pairs[p].restored.size(); ++r) {
                const RestoredRecord& record = pairs[p].restored[r];
                restore.bindText(1, name);
                restore.bindBlob(2, record.key);
                restore.bindDouble(3, record.stamp);
                restore.bindInt64(4, static_cast<std::int64_t>(record.digest));
                restore.bindInt64(5, static_cast<std::int64_t>(record.written));
                ok = step(restore);
                if (!ok)
                    break;
                if (sqlite3_changes(db_) != 1) {
                    ok = drop(name, record.key);
                    continue;
                }
                const std::string packed = record.base ? packBase(*record.base) : std::string();
                SqlStatement& base = record.base ? putBase : dropBase;
                base.bindText(1, name);
                base.bindBlob(2, record.key);
                if (record.base)
                    base.bindBlob(3, packed);
                ok = step(base);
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
