// The analysis (scan both sides, match, recommend) at 1,000,000 records a
// side, 10% of them differing, against a floor measured in the same run:
// both files' keys and stamps read with plain SQLite (same field codec) and
// matched in a hash map. Target: the analysis within 2x of the floor.
//
// With a record state: the same analysis with Smart Delete on and a state of
// 1,000,000 keys for the pair, read from its SQLite file through
// RecordStateStore and looked up for every record that differs; its floor
// is the floor above plus reading the same state rows with plain SQLite.
// Target: within 2x. Saving that state after a sync (RecordStateStore::save
// of 1,000,000 entries) is measured against a raw batched insert of the same
// rows into the same table in one transaction. Target: within 2x.
//
// Merging: a pair whose state keeps every record's base version, and 10,000
// records edited on both sides (the date on one, the text on the other):
// the analysis with the state as above, then each conflict's base and both
// versions read and merged field by field. Its floor: the state floor above
// plus the same bases and versions read by key with plain SQLite. Target:
// within 2x. The state file's size per record is printed with and without
// base versions.
//
// Memory: the heap in use (mallinfo2: uordblks + hblkhd) is sampled during
// the analysis on every 1024th progress call and at its end; the peak above
// the heap in use before it, divided by the 2,000,000 records scanned, is
// printed as bytes per scanned record. Target: under 200.

#include "base/UserInterface.h"
#include "database/DataSetTable.h"
#include "database/ReadRecord.h"
#include "database/RecordCellText.h"
#include "database/RecordCollection.h"
#include "database/RecordDigest.h"
#include "database/ScanDatabase.h"
#include "engine/RecordCodec.h"
#include "engine/RecordEngine.h"
#include "sync/Analysis.h"
#include "sync/FieldMerge.h"
#include "sync/RecordState.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include "support/BenchData.h"
#include "support/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>

namespace {

using namespace corvane;
using bench::appointmentOf;
using bench::check;

// Records per side; every count below derives from it. 1,000,000 / 40 = 25,000 one-sided records
// and 1,000,000 / 20 = 50,000 edited ones.
constexpr int RecordCount = 1'000'000;

std::size_t heapInUse()
{
    // glibc's mallinfo2: uordblks is the bytes in allocated ordinary chunks and hblkhd the bytes
    // in mmap'd blocks. Their sum is what the program holds from malloc at this moment.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The two sides: record i has key 1000000+i on both, except that every 40th
// is on the primary only and has a secondary-only partner (key 3000000+i),
// and every 20th (offset 1) was edited on one side (alternating): 10% differ.
struct Sides {
    // Path of the primary side's file. It sits in the folder that sides() keeps for the whole run.
    std::string primary;
    std::string secondary;
};

// Writes RecordCount appointments into a newly created file. All the puts follow VmxBeginBatch on
// the one open handle.
void fill(const std::string& path, bool primarySide)
{
    RecordEngine engine;
    check(engine.VmxCreate(path, DataSetKind::Appointments) == Vmx::Ok, "VmxCreate");
    EngineHandle handle = 0;
    check(engine.VmxOpen(path, 0, Vmx::OpenReadWrite, handle) == Vmx::Ok, "VmxOpen");
    check(engine.VmxBeginBatch(handle) == Vmx::Ok, "VmxBeginBatch");
    for (int i = 0; i < RecordCount; ++i) {
        // One-sided: i = 40 gives key 1000040 on the primary and 3000040 on the secondary, so
        // neither side finds the other's key.
        const bool oneSided = i % 40 == 0;
        const int key = oneSided && !primarySide ? 3'000'000 + i : 1'000'000 + i;
        // Edited on one side only, taking turns. i = 1: 1 / 20 = 0 is even, so the primary gets
        // version 1. i = 21: 21 / 20 = 1 is odd, so the secondary does. i % 20 == 1 never meets i
        // % 40 == 0, so no record is both.
        const bool edited = i % 20 == 1 && ((i / 20) % 2 == 0) == primarySide;
        check(engine.VmxPut(handle, std::to_string(key), appointmentOf(i, edited ? 1 : 0), Vmx::PutAddOrReplace)
                == Vmx::Ok,
            "VmxPut");
    }
    check(engine.VmxClose(handle) == Vmx::Ok, "VmxClose");
}

const Sides& sides()
{
    // A static folder outlives every benchmark. Files made once stay for all of them, and the
    // folder goes away at exit.
    static QTemporaryDir folder;
    // Filled on the first call only. The benchmarks' Setup calls this, so the two million puts are
    // never timed.
    static const Sides files = [] {
        Sides s { (folder.path() + QStringLiteral("/primary.isd")).toStdString(),
            (folder.path() + QStringLiteral("/secondary.isd")).toStdString() };
        fill(s.primary, true);
        fill(s.secondary, false);
        return s;
    }();
    return files;
}

// The person watching: counts progress calls and samples the heap now and then.
class MeasuringInterface : public UserInterface {
public:
    // Progress is the only callback that does anything. Messages are dropped, questions get No and
    // password prompts are refused, so no run waits for a person.
    void showMessage(const QString&) override { }
    Answer ask(Question, const QString&, bool) override { return Answer::No; }
    bool promptPassword(const PasswordRequest&, const PasswordCheck&) override { return false; }
    void showProgress(std::int64_t, std::int64_t, const QString&) override
    {
        // Calls 1024, 2048 and so on sample the heap, so most progress calls cost only an
        // increment.
        if ((++calls_ & 1023) == 0)
            sample();
    }
    void sample() { peak_ = std::max(peak_, heapInUse()); }
    // Starts the peak at the heap in use now, so peak() is never below the heap at the start of
    // the measurement.
    void reset() { peak_ = heapInUse(); }
    std::size_t peak() const { return peak_; }

private:
    std::uint64_t calls_ = 0;
    std::size_t peak_ = 0;
};

// Set by BM_Analysis and read by main after the runs. It stays 0 when that benchmark did not run,
// and main then skips its line.
double bytesPerRecord = 0;
// Rows of the Details grid the analysis produced. floorPass checks its own count against this;
// while it is 0, that check is skipped.
std::int64_t differing = 0;

void BM_Analysis(benchmark::State& state)
{
    const Sides& files = sides();
    // Opening both files and creating the interface are outside the timing. Only the scans and the
    // analysis are measured.
    for (auto _ : state) {
        state.PauseTiming();
        RecordEngine engine;
        DataSetTable table;
        DataSetRow& row = table.row(1);
        check(engine.VmxOpen(files.primary, 0, Vmx::OpenReadOnly, row.PrimaryHandle) == Vmx::Ok, "open");
        check(engine.VmxOpen(files.secondary, 0, Vmx::OpenReadOnly, row.SecondaryHandle) == Vmx::Ok, "open");
        MeasuringInterface ui;
        // The heap before scanning. The per-record figure is the peak's rise above this.
        const std::size_t before = heapInUse();
        ui.reset();
        state.ResumeTiming();

        RecordCollection primaryRecords;
        RecordCollection secondaryRecords;
        DetailsGrid details;
        AnalysisCounts counts;
        const QString primaryCaption = QStringLiteral("Scanning Primary Database(s)...");
        const QString secondaryCaption = QStringLiteral("Scanning Secondary Database(s)...");
        check(ScanDatabase(engine, table, 1, primaryRecords, row.PrimaryHandle, primaryCaption, ui).complete, "scan");
        check(ScanDatabase(engine, table, 1, secondaryRecords, row.SecondaryHandle, secondaryCaption, ui).complete,
            "scan");
        // Sampled after the scans, while both collections are still held, and again after the
        // analysis.
        ui.sample();
        analyzeRecords(primaryRecords, secondaryRecords, AnalysisRules {}, details, counts, ui);
        ui.sample();

        state.PauseTiming();
        // One row per key that differs: here 25,000 primary-only, 25,000 secondary-only and the
        // 50,000 edited records, if each becomes one row.
        differing = static_cast<std::int64_t>(details.rows.size());
        // The peak's rise over the 2,000,000 records scanned on both sides. A rise of 300,000,000
        // bytes gives 150 bytes per record, within the target of 200.
        bytesPerRecord = static_cast<double>(ui.peak() - before) / (2.0 * RecordCount);
        // 1,000,000 − 25,000 − 50,000 = 925,000 records are the same on both sides.
        check(counts.IdenticalCount == RecordCount - RecordCount / 40 - RecordCount / 20, "counts");
        state.ResumeTiming();
    }
    // Both sides count, so each iteration processes 2,000,000 records.
    state.SetItemsProcessed(state.iterations() * 2 * RecordCount);
}

// Both files' keys and stamps read with plain SQLite and matched in a hash map.
// expectedRows: the rows the analysis found (0: not known yet).
void floorPass(const Sides& files, std::int64_t expectedRows)
{
    sqlite3* primary = nullptr;
    sqlite3* secondary = nullptr;
    check(sqlite3_open_v2(files.primary.c_str(), &primary, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK, "open");
    check(sqlite3_open_v2(files.secondary.c_str(), &secondary, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK, "open");
    // Reads every row's key and data blob and decodes field 6 with the engine's own codec. The
    // stamp string is reused from row to row.
    const auto walk = [](sqlite3* db, auto&& visit) {
        sqlite3_stmt* select = nullptr;
        check(sqlite3_prepare_v2(db, "SELECT key, data FROM records ORDER BY key", -1, &select, nullptr) == SQLITE_OK,
            "prepare");
        std::string stamp;
        while (sqlite3_step(select) == SQLITE_ROW) {
            // These views point into SQLite's buffers, which stay valid only until the next step.
            // The map below copies the key into its own string.
            const std::string_view key(static_cast<const char*>(sqlite3_column_blob(select, 0)),
                static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
            const std::string_view data(static_cast<const char*>(sqlite3_column_blob(select, 1)),
                static_cast<std::size_t>(sqlite3_column_bytes(select, 1)));
            check(engine::RecordCodec::fetch(data, 6, stamp) == Vmx::Ok, "fetch");
            visit(key, stamp);
        }
        sqlite3_finalize(select);
    };
    std::unordered_map<std::string, std::string> primaryStamps;
    // Reserving room for a million keys up front keeps the map from rehashing as it fills.
    primaryStamps.reserve(RecordCount);
    walk(primary, [&](std::string_view key, const std::string& stamp) { primaryStamps.emplace(key, stamp); });
    std::int64_t rows = 0;
    // A secondary key missing from the primary is one row. A key found on both sides is one row if
    // the stamps differ, and it is then erased. What is left in the map afterwards is the
    // primary-only keys.
    walk(secondary, [&](std::string_view key, const std::string& stamp) {
        const auto found = primaryStamps.find(std::string(key));
        if (found == primaryStamps.end()) {
            ++rows;
            return;
        }
        rows += found->second != stamp;
        primaryStamps.erase(found);
    });
    rows += static_cast<std::int64_t>(primaryStamps.size());
    // Passing 0 skips the check, as happens when BM_Analysis was filtered out and differing is
    // still 0.
    check(rows == expectedRows || expectedRows == 0, "floor rows");
    // Keeps the count from being optimised away. The count is the floor's only result.
    benchmark::DoNotOptimize(rows);
    sqlite3_close(primary);
    sqlite3_close(secondary);
}

void BM_AnalysisFloor(benchmark::State& state)
{
    const Sides& files = sides();
    // The whole pass is timed, opening both files included, since nothing here pauses the timing.
    for (auto _ : state)
        floorPass(files, differing);
    state.SetItemsProcessed(state.iterations() * 2 * RecordCount);
}

// The state of the pair as a sync would have left it: every primary key.
std::vector<StateEntry> stateEntries()
{
    // One entry per primary key. State keys are the record key after an "A", as in "A1000000". The
    // stamps differ by 1e-7 per record. The digest is i × 2654435761 + 1, so record 0 gets 1.
    std::vector<StateEntry> entries;
    entries.reserve(RecordCount);
    for (int i = 0; i < RecordCount; ++i)
        entries.push_back(StateEntry {
            "A" + std::to_string(1'000'000 + i), 45000.5 + i * 1e-7, static_cast<std::uint64_t>(i) * 2654435761u + 1 });
    return entries;
}

// The section the pair's state is saved under. readStateRaw writes the same '1@2' into its SQL, so
// the two have to match.
const QString StateSection = QStringLiteral("1@2");

const QString& stateFile()
{
    static QTemporaryDir folder;
    // Saved once through RecordStateStore and then only read, by the state benchmark and its
    // floor.
    static const QString file = [] {
        const QString path = folder.path() + QStringLiteral("/state.sqlite");
        RecordStateStore store(path);
        check(store.save(StateSection, stateEntries()), "state save");
        return path;
    }();
    return file;
}

void BM_AnalysisWithState(benchmark::State& state)
{
    const Sides& files = sides();
    for (auto _ : state) {
        state.PauseTiming();
        RecordEngine engine;
        DataSetTable table;
        DataSetRow& row = table.row(1);
        check(engine.VmxOpen(files.primary, 0, Vmx::OpenReadOnly, row.PrimaryHandle) == Vmx::Ok, "open");
        check(engine.VmxOpen(files.secondary, 0, Vmx::OpenReadOnly, row.SecondaryHandle) == Vmx::Ok, "open");
        MeasuringInterface ui;
        state.ResumeTiming();

        // Unlike BM_Analysis, opening and loading the state are timed, since the state is read on
        // every run that uses it.
        RecordStateStore store(stateFile());
        const std::optional<PairState> pairState = store.load(StateSection);
        check(pairState && pairState->size() == RecordCount, "state load");
        RecordCollection primaryRecords;
        RecordCollection secondaryRecords;
        DetailsGrid details;
        AnalysisCounts counts;
        AnalysisFindings findings;
        const QString primaryCaption = QStringLiteral("Scanning Primary Database(s)...");
        const QString secondaryCaption = QStringLiteral("Scanning Secondary Database(s)...");
        check(ScanDatabase(engine, table, 1, primaryRecords, row.PrimaryHandle, primaryCaption, ui).complete, "scan");
        check(ScanDatabase(engine, table, 1, secondaryRecords, row.SecondaryHandle, secondaryCaption, ui).complete,
            "scan");
        AnalysisRules rules;
        rules.smartDelete = true;
        // The state and the trust flag go under index 1, the same row the scans read through
        // table.row(1). The pointer refers into pairState, which outlives the analysis.
        rules.states[1] = &*pairState;
        rules.trusted[1] = true;
        analyzeRecords(primaryRecords, secondaryRecords, rules, details, counts, ui, &findings);
        // Only the grid's size is kept, so the analysis is not optimised away.
        benchmark::DoNotOptimize(details.rows.size());
    }
    state.SetItemsProcessed(state.iterations() * 2 * RecordCount);
}

// Reads the state rows with plain SQLite, as the floor's share of the state.
std::size_t readStateRaw(const QString& file)
{
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(file.toStdString().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK, "open state");
    sqlite3_stmt* select = nullptr;
    // The subquery finds the pair's id from its section name, so this query does not depend on
    // which id the store gave it.
    check(sqlite3_prepare_v2(db,
              "SELECT key, stamp, digest FROM records WHERE pair = (SELECT id FROM pairs WHERE "
              "section = '1@2') ORDER BY key",
              -1, &select, nullptr)
            == SQLITE_OK,
        "prepare state");
    std::vector<StateEntry> entries;
    entries.reserve(RecordCount);
    while (sqlite3_step(select) == SQLITE_ROW)
        entries.push_back(StateEntry { std::string(static_cast<const char*>(sqlite3_column_blob(select, 0)),
                                           static_cast<std::size_t>(sqlite3_column_bytes(select, 0))),
            sqlite3_column_double(select, 1), static_cast<std::uint64_t>(sqlite3_column_int64(select, 2)) });
    sqlite3_finalize(select);
    sqlite3_close(db);
    return entries.size();
}

void BM_AnalysisWithStateFloor(benchmark::State& state)
{
    const Sides& files = sides();
    for (auto _ : state) {
        // The floor's state share comes first, then the same key-and-stamp pass as the plain
        // floor, so the two floors differ only by the state read.
        check(readStateRaw(stateFile()) == RecordCount, "floor state");
        floorPass(files, differing);
    }
    state.SetItemsProcessed(state.iterations() * 2 * RecordCount);
}

void BM_StateSave(benchmark::State& state)
{
    const std::vector<StateEntry> entries = stateEntries();
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh folder for each iteration, so every save writes into a new file.
        QTemporaryDir folder;
        // save takes the entries by move, so the copy is made here, outside the timing.
        std::vector<StateEntry> copy = entries;
        state.ResumeTiming();
        RecordStateStore store(folder.path() + QStringLiteral("/state.sqlite"));
        check(store.save(StateSection, std::move(copy)), "save");
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}

// The same rows into the same table, one prepared insert in one transaction.
void BM_StateSaveFloor(benchmark::State& state)
{
    const std::vector<StateEntry> entries = stateEntries();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        state.ResumeTiming();
        sqlite3* db = nullptr;
        check(sqlite3_open((folder.path() + QStringLiteral("/raw.sqlite")).toStdString().c_str(), &db) == SQLITE_OK,
            "open raw");
        // The same columns and key as the store's table, in write-ahead-log mode. The BEGIN at the
        // end opens one transaction for every insert, and the COMMIT below closes it.
        check(sqlite3_exec(db,
                  "PRAGMA journal_mode = WAL; CREATE TABLE records(pair INTEGER NOT NULL, key BLOB NOT NULL,"
                  " stamp REAL NOT NULL, digest INTEGER NOT NULL, PRIMARY KEY(pair, key)) WITHOUT ROWID;"
                  " BEGIN",
                  nullptr, nullptr, nullptr)
                == SQLITE_OK,
            "schema raw");
        sqlite3_stmt* insert = nullptr;
        check(sqlite3_prepare_v2(db, "INSERT INTO records VALUES(1, ?1, ?2, ?3)", -1, &insert, nullptr) == SQLITE_OK,
            "prepare raw");
        for (const StateEntry& entry : entries) {
            // SQLITE_STATIC is enough because the entry's key outlives the step. The reset lets
            // the one prepared insert run again for the next row.
            sqlite3_bind_blob(insert, 1, entry.key.data(), static_cast<int>(entry.key.size()), SQLITE_STATIC);
            sqlite3_bind_double(insert, 2, entry.stamp);
            sqlite3_bind_int64(insert, 3, static_cast<std::int64_t>(entry.digest));
            check(sqlite3_step(insert) == SQLITE_DONE, "insert raw");
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, "commit raw");
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}

// --- merging: a state with base versions, 10,000 records edited on both sides ---

constexpr int BothEdited = RecordCount / 100; // every 100th record: the date here, the text there

bool editedOnBoth(int i)
{
    // Every 100th record from 7: 7, 107, …, 999,907. That is 10,000, the same as BothEdited.
    return i % 100 == 7;
}

// The base version with field 6 rewritten and one field changed. For i = 7, the primary's stamp is
// 45000.007 + 0.25 = 45000.2570000 and the secondary's is 45000.5070000. Both are later than the
// base stamp 45000.007 kept in the state.
RecordData editedAppointment(int i, std::int16_t field, const char* value, double laterBy)
{
    RecordData data = appointmentOf(i, 0);
    char stamp[24];
    std::snprintf(stamp, sizeof stamp, "%.7f", 45000.0 + i / 1000.0 + laterBy);
    RecordEngine::VmxStoreField(data, 6, stamp);
    RecordEngine::VmxStoreField(data, field, value);
    return data;
}

void fillForMerge(const std::string& path, bool primarySide)
{
    RecordEngine engine;
    check(engine.VmxCreate(path, DataSetKind::Appointments) == Vmx::Ok, "VmxCreate");
    EngineHandle handle = 0;
    check(engine.VmxOpen(path, 0, Vmx::OpenReadWrite, handle) == Vmx::Ok, "VmxOpen");
    check(engine.VmxBeginBatch(handle) == Vmx::Ok, "VmxBeginBatch");
    for (int i = 0; i < RecordCount; ++i) {
        // Every key is on both sides. Only the both-edited records differ: the primary changes
        // field 1 (the date), the secondary field 7 (the text).
        const RecordData data = !editedOnBoth(i) ? appointmentOf(i, 0)
            : primarySide                        ? editedAppointment(i, 1, "2025-01-31", 0.25)
                                                 : editedAppointment(i, 7, "Moved to the large room.", 0.5);
        check(engine.VmxPut(handle, std::to_string(1'000'000 + i), data, Vmx::PutAddOrReplace) == Vmx::Ok, "VmxPut");
    }
    check(engine.VmxClose(handle) == Vmx::Ok, "VmxClose");
}

struct MergeFiles {
    Sides sides;
    // Its entries hold the unedited stamp and digest, and their base versions come from the reader
    // built below.
    QString state; // the pair's state at the last sync, with every record's base version
};

const MergeFiles& mergeFiles()
{
    static QTemporaryDir folder;
    static const MergeFiles files = [] {
        MergeFiles f { { (folder.path() + QStringLiteral("/primary.isd")).toStdString(),
                           (folder.path() + QStringLiteral("/secondary.isd")).toStdString() },
            folder.path() + QStringLiteral("/state.sqlite") };
        fillForMerge(f.sides.primary, true);
        fillForMerge(f.sides.secondary, false);
        std::vector<StateEntry> entries;
        entries.reserve(RecordCount);
        for (int i = 0; i < RecordCount; ++i)
            entries.push_back(StateEntry {
                "A" + std::to_string(1'000'000 + i), 45000.0 + i / 1000.0, recordDigest(appointmentOf(i, 0)) });
        // Rebuilds a base from its state key. "A1000007" drops its first character, becomes
        // 1000007, and 1000007 − 1,000,000 = 7 gives appointmentOf(7, 0).
        const RecordReader bases = [](const std::string& key) -> std::optional<std::string> {
            return appointmentOf(std::stoi(key.substr(1)) - 1'000'000, 0);
        };
        RecordStateStore store(f.state);
        check(store.saveAll({ PairStateSave { StateSection, std::move(entries), "m", "m", {}, {}, bases } }), "state");
        return f;
    }();
    return files;
}

// MergedCount of the last iteration, printed by main when it is above 0.
std::int32_t merged = 0;

void BM_AnalysisWithBases(benchmark::State& state)
{
    const MergeFiles& files = mergeFiles();
    for (auto _ : state) {
        state.PauseTiming();
        RecordEngine engine;
        DataSetTable table;
        DataSetRow& row = table.row(1);
        check(engine.VmxOpen(files.sides.primary, 0, Vmx::OpenReadOnly, row.PrimaryHandle) == Vmx::Ok, "open");
        check(engine.VmxOpen(files.sides.secondary, 0, Vmx::OpenReadOnly, row.SecondaryHandle) == Vmx::Ok, "open");
        MeasuringInterface ui;
        state.ResumeTiming();

        RecordStateStore store(files.state);
        const std::optional<PairState> pairState = store.load(StateSection);
        check(pairState && pairState->size() == RecordCount, "state load");
        RecordCollection primaryRecords;
        RecordCollection secondaryRecords;
        DetailsGrid details;
        AnalysisCounts counts;
        // Empty captions: this benchmark does not measure progress text.
        check(ScanDatabase(engine, table, 1, primaryRecords, row.PrimaryHandle, QString(), ui).complete, "scan");
        check(ScanDatabase(engine, table, 1, secondaryRecords, row.SecondaryHandle, QString(), ui).complete, "scan");
        AnalysisRules rules;
        rules.smartDelete = true;
        rules.states[1] = &*pairState;
        rules.trusted[1] = true;
        analyzeRecords(primaryRecords, secondaryRecords, rules, details, counts, ui);
        // As the run reads them: the base from the state, both versions by key.
        prepareMerges(details, counts, [&](const DetailsRow& conflict) -> std::optional<RecordMerge> {
            const std::string stateKey = recordCellText(conflict, RecordSide::Primary);
            RecordMerge merge;
            merge.base = store.loadBase(StateSection, stateKey, pairState->find(stateKey)->digest);
            std::optional<RecordData> primary;
            std::optional<RecordData> secondary;
            if (!merge.base || !readRecordData(engine, row.PrimaryHandle, *conflict.primaryKey, primary) || !primary
                || !readRecordData(engine, row.SecondaryHandle, *conflict.secondaryKey, secondary) || !secondary)
                return std::nullopt;
            merge.primary = std::move(*primary);
            merge.secondary = std::move(*secondary);
            // Field 6 is the stamp field, as in the files written above.
            merge.stampField = 6;
            return merge;
        });
        merged = counts.MergedCount;
        // Every record edited on both sides changed different fields, date on one and text on the
        // other, so all 10,000 have to merge.
        check(merged == BothEdited, "every record edited on both sides merges");
    }
    state.SetItemsProcessed(state.iterations() * 2 * RecordCount);
}

// The floor's share of merging: each base and both versions read by key with
// plain SQLite.
void readMergeInputsRaw(const MergeFiles& files)
{
    sqlite3* state = nullptr;
    sqlite3* primary = nullptr;
    sqlite3* secondary = nullptr;
    check(
        sqlite3_open_v2(files.state.toStdString().c_str(), &state, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK, "open");
    check(sqlite3_open_v2(files.sides.primary.c_str(), &primary, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK, "open");
    check(
        sqlite3_open_v2(files.sides.secondary.c_str(), &secondary, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK, "open");
    const auto prepare = [](sqlite3* db, const char* sql) {
        sqlite3_stmt* statement = nullptr;
        check(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK, "prepare");
        return statement;
    };
    // The query takes the pair's id to be 1.
    sqlite3_stmt* base = prepare(state, "SELECT data FROM bases WHERE pair = 1 AND key = ?1");
    sqlite3_stmt* reads[] = { prepare(primary, "SELECT data FROM records WHERE key = ?1"),
        prepare(secondary, "SELECT data FROM records WHERE key = ?1") };
    std::size_t bytes = 0;
    // The same records as editedOnBoth: the base under the "A" key in the state, and both versions
    // under the plain key.
    for (int i = 7; i < RecordCount; i += 100) {
        const std::string stateKey = "A" + std::to_string(1'000'000 + i);
        const std::string key = stateKey.substr(1);
        sqlite3_bind_blob(base, 1, stateKey.data(), static_cast<int>(stateKey.size()), SQLITE_STATIC);
        check(sqlite3_step(base) == SQLITE_ROW, "base");
        // Adding up the byte counts gives the reads a result that DoNotOptimize below keeps.
        bytes += static_cast<std::size_t>(sqlite3_column_bytes(base, 0));
        sqlite3_reset(base);
        for (sqlite3_stmt* read : reads) {
            sqlite3_bind_blob(read, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            check(sqlite3_step(read) == SQLITE_ROW, "record");
            bytes += static_cast<std::size_t>(sqlite3_column_bytes(read, 0));
            sqlite3_reset(read);
        }
    }
    benchmark::DoNotOptimize(bytes);
    for (sqlite3_stmt* statement : { base, reads[0], reads[1] })
        sqlite3_finalize(statement);
    for (sqlite3* db : { state, primary, secondary })
        sqlite3_close(db);
}

void BM_AnalysisWithBasesFloor(benchmark::State& state)
{
    const MergeFiles& files = mergeFiles();
    for (auto _ : state) {
        check(readStateRaw(files.state) == RecordCount, "floor state");
        // Here all 10,000 both-edited records carry different stamps, 45000.257… against
        // 45000.507…, and no key is one-sided. So the floor counts exactly BothEdited rows.
        floorPass(files.sides, BothEdited);
        readMergeInputsRaw(files);
    }
    state.SetItemsProcessed(state.iterations() * 2 * RecordCount);
}

qint64 stateFileSize(const QString& path)
{
    // Adds the write-ahead log beside the file, where writes may still sit. QFileInfo gives 0 for
    // a file that does not exist.
    return QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size();
}

// Three iterations each, reported in milliseconds. Setup builds the shared files before the run,
// so the fill is never timed, and later calls cost nothing.
BENCHMARK(BM_Analysis)->Unit(benchmark::kMillisecond)->Iterations(3)->Setup([](const benchmark::State&) { sides(); });
BENCHMARK(BM_AnalysisFloor)->Unit(benchmark::kMillisecond)->Iterations(3)->Setup([](const benchmark::State&) {
    sides();
});
BENCHMARK(BM_AnalysisWithState)->Unit(benchmark::kMillisecond)->Iterations(3)->Setup([](const benchmark::State&) {
    sides();
    stateFile();
});
BENCHMARK(BM_AnalysisWithStateFloor)->Unit(benchmark::kMillisecond)->Iterations(3)->Setup([](const benchmark::State&) {
    sides();
    stateFile();
});
BENCHMARK(BM_AnalysisWithBases)->Unit(benchmark::kMillisecond)->Iterations(3)->Setup([](const benchmark::State&) {
    mergeFiles();
});
BENCHMARK(BM_AnalysisWithBasesFloor)->Unit(benchmark::kMillisecond)->Iterations(3)->Setup([](const benchmark::State&) {
    mergeFiles();
});
// The save benchmarks build their entries themselves, before their timed loops, so they need no
// Setup.
BENCHMARK(BM_StateSave)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StateSaveFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // The callback runs after the benchmarks. Each printRatio sets a benchmark against its floor
    // with a target of 2.
    return corvane::bench::runBenchmarks(argc, argv, [](const corvane::bench::RatioReporter& reporter) {
        const std::string what = "analysis of 2 x " + std::to_string(RecordCount) + " records";
        reporter.printRatio(what.c_str(), "BM_Analysis", "BM_AnalysisFloor", 2.0);
        const std::string withState = what + " with a state of " + std::to_string(RecordCount) + " keys";
        reporter.printRatio(withState.c_str(), "BM_AnalysisWithState", "BM_AnalysisWithStateFloor", 2.0);
        const std::string merging
            = what + " with base versions and " + std::to_string(BothEdited) + " records edited on both sides";
        reporter.printRatio(merging.c_str(), "BM_AnalysisWithBases", "BM_AnalysisWithBasesFloor", 2.0);
        if (merged > 0)
            std::printf("%d records merged\n", merged);
        // Calling mergeFiles and stateFile here builds those files if their benchmarks were
        // filtered out, so this line always has sizes to print.
        std::printf("state size per record: %.1f bytes with base versions, %.1f without\n",
            static_cast<double>(stateFileSize(mergeFiles().state)) / RecordCount,
            static_cast<double>(stateFileSize(stateFile())) / RecordCount);
        const std::string saving = "saving a state of " + std::to_string(RecordCount) + " keys";
        reporter.printRatio(saving.c_str(), "BM_StateSave", "BM_StateSaveFloor", 2.0);
        if (differing > 0)
            std::printf("%lld records differ\n", static_cast<long long>(differing));
        // Printed only when BM_Analysis ran, since bytesPerRecord stays 0 otherwise.
        if (bytesPerRecord > 0)
            std::printf("peak heap during the analysis: %.1f bytes per scanned record (target < 200): %s\n",
                bytesPerRecord, bytesPerRecord < 200 ? "met" : "MISSED");
    });
}
