// The record engine against plain SQLite on the same table, at 1,000,000
// records: (a) a full next-record scan reading the stamp field of every
// record, (b) upserts of every record inside one batch into a file that holds
// half of them already. Each engine figure is printed with its ratio to the
// plain SQLite figure; targets: scan within 1.5x, batched upserts within 2x.
//
// The plain side uses the same schema, pragmas and record bytes and decodes
// the stamp with the same field codec, so the ratio is the cost of the
// engine's own layer (handles, read-ahead, record counting).

#include "engine/RecordCodec.h"
#include "engine/RecordEngine.h"

#include <QFile>
#include <QTemporaryDir>

#include "support/BenchData.h"
#include "support/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace corvane;
using bench::appointmentOf;
using bench::check;
using bench::keyOf;

constexpr int RecordCount = 1'000'000;

// Both sides in one folder that lives as long as the program.
QTemporaryDir& benchFolder()
{
    // Created on the first call; QTemporaryDir deletes the folder and every file in it when this
    // static is destroyed at program exit, so the data files of both sides last exactly one run.
    static QTemporaryDir folder;
    return folder;
}

std::string fileIn(const char* name)
{
    // Joins the folder and the name with '/', so "scan-raw.db" becomes "<folder>/scan-raw.db".
    return (benchFolder().path() + QLatin1Char('/') + QLatin1String(name)).toStdString();
}

// --- the engine side -------------------------------------------------------

// Fills a new engine file with the records every step-th key (from first), in one batch.
void engineFill(const std::string& path, int first, int step, int version)
{
    RecordEngine engine;
    check(engine.VmxCreate(path, DataSetKind::Appointments) == Vmx::Ok, "VmxCreate");
    EngineHandle handle = 0;
    check(engine.VmxOpen(path, 0, Vmx::OpenReadWrite, handle) == Vmx::Ok, "VmxOpen");
    check(engine.VmxBeginBatch(handle) == Vmx::Ok, "VmxBeginBatch");
    // With first 0 and step 2 this writes keys 0, 2, …, 999,998, which is 500,000 records; with
    // step 1 it writes all 1,000,000.
    for (int i = first; i < RecordCount; i += step)
        check(engine.VmxPut(handle, keyOf(i), appointmentOf(i, version), Vmx::PutAddOrReplace) == Vmx::Ok, "VmxPut");
    check(engine.VmxClose(handle) == Vmx::Ok, "VmxClose");
}

// --- the plain SQLite side -------------------------------------------------

sqlite3* rawOpen(const std::string& path)
{
    sqlite3* db = nullptr;
    // SQLITE_OPEN_CREATE lets this one helper both build a template file and reopen a copied one.
    check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK, "open");
    // A rollback journal with a full sync per commit, so each plain-side commit pays for a durable
    // write.
    check(sqlite3_exec(db, "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL;", nullptr, nullptr, nullptr)
            == SQLITE_OK,
        "pragmas");
    // IF NOT EXISTS lets copies that already hold the table reopen cleanly; WITHOUT ROWID stores
    // rows in the key's b-tree, so a scan ordered by key needs no separate sort.
    check(sqlite3_exec(db,
              "CREATE TABLE IF NOT EXISTS records(key BLOB PRIMARY KEY NOT NULL, data BLOB NOT NULL) "
              "WITHOUT ROWID",
              nullptr, nullptr, nullptr)
            == SQLITE_OK,
        "create");
    return db;
}

void rawUpsertAll(sqlite3* db, int first, int step, int version)
{
    sqlite3_stmt* upsert = nullptr;
    // Inserts a new key or replaces the data of an existing one; it is prepared once and rebound
    // for every record.
    check(sqlite3_prepare_v2(db,
              "INSERT INTO records(key, data) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET data = excluded.data", -1,
              &upsert, nullptr)
            == SQLITE_OK,
        "prepare");
    // Takes the write lock at once and wraps every upsert in one transaction, so there is a single
    // commit for the whole pass.
    check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK, "begin");
    for (int i = first; i < RecordCount; i += step) {
        const auto key = keyOf(i);
        const auto data = appointmentOf(i, version);
        // SQLITE_STATIC makes SQLite use these buffers without copying them, so key and data must
        // stay alive until sqlite3_step returns, which they do within this loop body.
        sqlite3_bind_blob(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_blob(upsert, 2, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
        check(sqlite3_step(upsert) == SQLITE_DONE, "upsert");
        // Rewinds the statement for the next record; the bindings stay until they are rebound on
        // the next pass.
        sqlite3_reset(upsert);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, "commit");
    sqlite3_finalize(upsert);
}

void rawFill(const std::string& path, int first, int step, int version)
{
    sqlite3* db = rawOpen(path);
    rawUpsertAll(db, first, step, version);
    sqlite3_close(db);
}

// --- (a) scans ---------------------------------------------------------------

const std::string& engineScanFile()
{
    // The lambda runs only on the first call, so the million-record file is built once and later
    // calls return the same path.
    static const std::string path = [] {
        const auto p = fileIn("scan-engine.isd");
        engineFill(p, 0, 1, 0);
        return p;
    }();
    return path;
}

const std::string& rawScanFile()
{
    static const std::string path = [] {
        const auto p = fileIn("scan-raw.db");
        rawFill(p, 0, 1, 0);
        return p;
    }();
    return path;
}

void BM_EngineScan(benchmark::State& state)
{
    RecordEngine engine;
    EngineHandle handle = 0;
    check(engine.VmxOpen(engineScanFile(), 0, Vmx::OpenReadOnly, handle) == Vmx::Ok, "VmxOpen");
    std::string key, recordKey, stamp;
    RecordData data;
    for (auto _ : state) {
        std::int64_t read = 0;
        // Each loop pass must return Ok to continue; the first other status ends the scan, and it
        // must be EndOfRecords after exactly RecordCount records.
        EngineResult status = engine.VmxBOF(handle, 0);
        while (status == Vmx::Ok) {
            status = engine.VmxGet(handle, 0, Vmx::GetNext, key, {}, recordKey, data);
            if (status == Vmx::Ok)
                status = engine.VmxFetchField(handle, {}, data, 6, "$", stamp);
            // Counts a record only when both the get and the stamp fetch succeeded; a failed fetch
            // ends the loop and then trips the check below.
            read += status == Vmx::Ok;
        }
        check(status == Vmx::EndOfRecords && read == RecordCount, "scan");
        // Keeps the last stamp observable so the fetches inside the loop cannot be optimised away.
        benchmark::DoNotOptimize(stamp);
    }
    // Reports throughput per record rather than per pass, e.g. 5 iterations count as 5,000,000
    // items.
    state.SetItemsProcessed(state.iterations() * RecordCount);
}

void BM_RawScan(benchmark::State& state)
{
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(rawScanFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK, "open");
    sqlite3_stmt* select = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT key, data FROM records ORDER BY key", -1, &select, nullptr) == SQLITE_OK,
        "prepare");
    std::string key, data, stamp;
    for (auto _ : state) {
        std::int64_t read = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            // Column pointers stay valid only until the next step or reset, so each blob is copied
            // into a reused string.
            key.assign(static_cast<const char*>(sqlite3_column_blob(select, 0)),
                static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
            data.assign(static_cast<const char*>(sqlite3_column_blob(select, 1)),
                static_cast<std::size_t>(sqlite3_column_bytes(select, 1)));
            // Decodes the same field 6 that the engine side fetches, with the same codec.
            check(engine::RecordCodec::fetch(data, 6, stamp) == Vmx::Ok, "fetch");
            ++read;
        }
        // Rewinds the prepared select so the next iteration scans again from the first row.
        sqlite3_reset(select);
        check(read == RecordCount, "scan");
        benchmark::DoNotOptimize(stamp);
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * RecordCount);
}

// --- (b) batched upserts -----------------------------------------------------

// Templates holding every other record; each run upserts all records into a copy.
const std::string& engineTemplate()
{
    static const std::string path = [] {
        const auto p = fileIn("upsert-engine-template.isd");
        // Even keys only, at version 0; each timed run then inserts the 500,000 odd keys and
        // replaces the 500,000 even ones with version 1.
        engineFill(p, 0, 2, 0);
        return p;
    }();
    return path;
}

const std::string& rawTemplate()
{
    static const std::string path = [] {
        const auto p = fileIn("upsert-raw-template.db");
        rawFill(p, 0, 2, 0);
        return p;
    }();
    return path;
}

void freshCopy(const std::string& from, const std::string& to)
{
    // The old target is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(QString::fromStdString(to));
    check(QFile::copy(QString::fromStdString(from), QString::fromStdString(to)), "copy");
}

void BM_EngineBatchUpsert(benchmark::State& state)
{
    const auto path = fileIn("upsert-engine.isd");
    const auto companion = fileIn("upsert-engine.ism");
    for (auto _ : state) {
        // Copying the template and opening the engine stay out of the timed region, so only the
        // batch itself is measured.
        state.PauseTiming();
        freshCopy(engineTemplate(), path);
        // The companion's name comes from the template path with its last character swapped for
        // 'm', e.g. "upsert-engine-template.isd" becomes "upsert-engine-template.ism", and it is
        // copied next to the data file.
        freshCopy(engineTemplate().substr(0, engineTemplate().size() - 1) + "m", companion);
        RecordEngine engine;
        EngineHandle handle = 0;
        check(engine.VmxOpen(path, 0, Vmx::OpenReadWrite, handle) == Vmx::Ok, "VmxOpen");
        state.ResumeTiming();
        check(engine.VmxBeginBatch(handle) == Vmx::Ok, "VmxBeginBatch");
        for (int i = 0; i < RecordCount; ++i)
            check(engine.VmxPut(handle, keyOf(i), appointmentOf(i, 1), Vmx::PutAddOrReplace) == Vmx::Ok, "VmxPut");
        // The commit is inside the timed region, so the final durable write counts toward the
        // figure.
        check(engine.VmxCommitBatch(handle) == Vmx::Ok, "VmxCommitBatch");
        state.PauseTiming();
        VmxInfoRecord info;
        // 500,000 replaced keys plus 500,000 new ones must total RecordCount; a mismatch stops the
        // benchmark.
        check(engine.VmxInfo(handle, info) == Vmx::Ok && info.RecordCount == RecordCount, "count");
        engine.VmxClose(handle);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}

void BM_RawBatchUpsert(benchmark::State& state)
{
    const auto path = fileIn("upsert-raw.db");
    for (auto _ : state) {
        state.PauseTiming();
        freshCopy(rawTemplate(), path);
        sqlite3* db = rawOpen(path);
        state.ResumeTiming();
        // Step 1 at version 1 upserts all keys, half of them replacing template rows and half
        // inserting new ones.
        rawUpsertAll(db, 0, 1, 1);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}

// Data files are built before timing starts, once for all runs.
BENCHMARK(BM_EngineScan)->Unit(benchmark::kMillisecond)->Iterations(5)->Setup([](const benchmark::State&) {
    // Setup runs before the timed loop, and this call forces the one-time build of the scan file
    // there.
    engineScanFile();
});
BENCHMARK(BM_RawScan)->Unit(benchmark::kMillisecond)->Iterations(5)->Setup([](const benchmark::State&) {
    rawScanFile();
});
BENCHMARK(BM_EngineBatchUpsert)->Unit(benchmark::kMillisecond)->Iterations(3)->Setup([](const benchmark::State&) {
    engineTemplate();
});
BENCHMARK(BM_RawBatchUpsert)->Unit(benchmark::kMillisecond)->Iterations(3)->Setup([](const benchmark::State&) {
    rawTemplate();
});

} // namespace

int main(int argc, char** argv)
{
    // Each printRatio names an engine benchmark, its plain SQLite counterpart and the target
    // factor the ratio is held to.
    return corvane::bench::runBenchmarks(argc, argv, [](const corvane::bench::RatioReporter& reporter) {
        reporter.printRatio("scan with stamp fetch", "BM_EngineScan", "BM_RawScan", 1.5);
        reporter.printRatio("batched upserts", "BM_EngineBatchUpsert", "BM_RawBatchUpsert", 2.0);
    });
}
