// A sync applying 100,000 Details rows (each a copy of a changed record from
// the primary into the secondary, through the core's ApplySyncRows) against
// a raw batched copy with plain SQLite in the same run: in one transaction on
// each file, read each record by key from the primary and upsert it into the
// secondary.
// Target: the sync within 3x of the raw copy.
// The same sync with the recovery journal (every overwritten record kept
// before the batches commit, as the wizard runs it) against the sync
// without: target 1.5x.

#include "base/UserInterface.h"
#include "database/DataSetTable.h"
#include "engine/RecordEngine.h"
#include "sync/ApplySync.h"
#include "sync/RecoveryJournal.h"

#include <QFile>
#include <QTemporaryDir>

#include "support/BenchData.h"
#include "support/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

using namespace corvane;
using bench::check;
using bench::keyOf;

// Shared by fill, runSync, BM_RawCopy and the summary's label. Both files hold keys keyOf(0) to
// keyOf(RowCount - 1), so every Details row finds its record on both sides.
constexpr int RowCount = 100'000;

// A to-do item of 100-200 bytes; version 1 is a later edit of version 0.
RecordData recordOf(int i, int version)
{
    // Only field 3 and the stamp differ between versions, so syncing version 1 over version 0
    // overwrites every record with different bytes.
    RecordData data;
    char stamp[24];
    // The stamp differs per record and per version. For i = 1500, version 0 gives 45001.5
    // ("45001.5000000") and version 1 gives 45001.75 ("45001.7500000").
    std::snprintf(stamp, sizeof stamp, "%.7f", 45000.0 + i / 1000.0 + version * 0.25);
    RecordEngine::VmxStoreField(data, 1, "2024-06-30");
    RecordEngine::VmxStoreField(data, 2, std::to_string(1 + i % 3));
    RecordEngine::VmxStoreField(data, 3, version ? "Send the signed contract back" : "Send the contract back");
    RecordEngine::VmxStoreField(data, 4, stamp);
    RecordEngine::VmxStoreField(data, 5, "Open");
    RecordEngine::VmxStoreField(data, 6, "Office");
    RecordEngine::VmxStoreField(data, 9, "Anna Berg");
    RecordEngine::VmxStoreField(data, 10, "Two copies, one for the archive; post before Friday noon.");
    return data;
}

// Function-local static: the folder is made on first use and lives until program exit, so every
// file of the run shares it across all three benchmarks.
QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// The same name always yields the same path, so each iteration of runSync and BM_RawCopy reuses
// and overwrites "secondary.isd".
std::string fileIn(const char* name)
{
    return (folder().path() + QLatin1Char('/') + QLatin1String(name)).toStdString();
}

// Every engine call's result goes through check with its own label, so a failing step is named
// instead of leaving a partly filled file unremarked.
void fill(const std::string& path, int version)
{
    RecordEngine engine;
    check(engine.VmxCreate(path, DataSetKind::ToDoItems) == Vmx::Ok, "VmxCreate");
    EngineHandle handle = 0;
    check(engine.VmxOpen(path, 0, Vmx::OpenReadWrite, handle) == Vmx::Ok, "VmxOpen");
    check(engine.VmxBeginBatch(handle) == Vmx::Ok, "VmxBeginBatch");
    for (int i = 0; i < RowCount; ++i)
        check(engine.VmxPut(handle, keyOf(i), recordOf(i, version), Vmx::PutAddOrReplace) == Vmx::Ok, "VmxPut");
    check(engine.VmxClose(handle) == Vmx::Ok, "VmxClose");
}

// The primary (edited records) and a template of the secondary (older ones).
struct Files {
    std::string primary;
    std::string secondaryTemplate;
};

const Files& files()
{
    // The lambda runs once, on the first call, and each benchmark's Setup makes that call.
    // Building the two 100,000-record files therefore falls outside all timing and is shared by
    // all three runs.
    static const Files made = [] {
        // The primary is filled with version 1 and the template with version 0, so copying primary
        // to secondary changes every record.
        Files f { fileIn("~todo.isd"), fileIn("template.isd") };
        fill(f.primary, 1);
        fill(f.secondaryTemplate, 0);
        return f;
    }();
    return made;
}

// A fresh secondary, and its companion, from the template.
std::string freshSecondary()
{
    // Each call restores the template pair over the same paths, so every iteration starts from
    // unchanged version-0 records.
    const std::string path = fileIn("secondary.isd");
    for (const auto& [from, to] : { std::pair { files().secondaryTemplate, path },
             std::pair { fileIn("template.ism"), fileIn("secondary.ism") } }) {
        // QFile::copy does not overwrite an existing file, so the previous iteration's copy is
        // removed first. Without this, the copy would fail and check would report "copy".
        QFile::remove(QString::fromStdString(to));
        check(QFile::copy(QString::fromStdString(from), QString::fromStdString(to)), "copy");
    }
    return path;
}

// Shows nothing and declines everything: every question gets No and every password prompt fails,
// so a sync that needed the user cannot wait during timing.
class QuietInterface : public UserInterface {
public:
    void showMessage(const QString&) override { }
    Answer ask(Question, const QString&, bool) override { return Answer::No; }
    bool promptPassword(const PasswordRequest&, const PasswordCheck&) override { return false; }
    void showProgress(std::int64_t, std::int64_t, const QString&) override { }
};

// Applies RowCount copies into a fresh secondary, journalled when asked:
// the journal's run is begun and finished inside the timing, as a sync does.
void runSync(benchmark::State& state, bool journalled)
{
    for (auto _ : state) {
        // Everything until ResumeTiming is excluded from the time. This covers the fresh
        // secondary, removing the journal database with its -wal and -shm files so each run starts
        // from an empty journal, opening both files and building 100,000 Details rows.
        state.PauseTiming();
        const std::string secondary = freshSecondary();
        const QString journalPath = QString::fromStdString(fileIn("journal.db"));
        for (const char* suffix : { "", "-wal", "-shm" })
            QFile::remove(journalPath + QLatin1String(suffix));
        RecordEngine engine;
        DataSetTable table;
        // Every Details row names data set 2, so applySyncRows reaches both open files through
        // this row's handles.
        DataSetRow& row = table.row(2);
        check(engine.VmxOpen(files().primary, 0, Vmx::OpenReadWrite, row.PrimaryHandle) == Vmx::Ok, "open");
        check(engine.VmxOpen(secondary, 0, Vmx::OpenReadWrite, row.SecondaryHandle) == Vmx::Ok, "open");
        DetailsGrid details;
        details.rows.reserve(RowCount);
        for (int i = 0; i < RowCount; ++i)
            details.rows.push_back(DetailsRow { 2, keyOf(i), Direction::ToSecondary, keyOf(i) });
        QuietInterface ui;
        QString error;
        std::unique_ptr<RecoveryJournal> journal;
        if (journalled) {
            journal = RecoveryJournal::openAt(journalPath, error);
            check(journal != nullptr, "journal");
        }
        state.ResumeTiming();

        JournalTarget target;
        if (journal) {
            target.journal = journal.get();
            target.run = journal->beginRun(QStringLiteral("bench"));
            for (bool secondarySide : { false, true }) {
                // Index 0 describes the primary side of data set 2 and index 1 the secondary side.
                JournalDatabase& database = target.databases[2][secondarySide ? 1 : 0];
                database.identity = secondarySide ? QStringLiteral("S") : QStringLiteral("P");
                database.file = QString::fromStdString(secondarySide ? secondary : files().primary);
                database.pairSection = QStringLiteral("P@S");
            }
        }
        // Without a journal a null target is passed, so BM_Sync times the apply alone, while
        // BM_SyncJournalled also times beginRun and finishRun.
        const ApplyOutcome outcome = applySyncRows(engine, table, details, ui, journal ? &target : nullptr);
        if (journal)
            journal->finishRun(target.run, QStringLiteral("synchronised"));

        state.PauseTiming();
        // The checks run while paused. The last row must have become Applied and, when journalled,
        // the run must hold exactly RowCount entries, one per overwritten record.
        check(outcome.failedRows == 0 && details.rows.back().direction == Direction::Applied, "sync");
        check(!journal || journal->entries(target.run).size() == RowCount, "journalled");
        // Closing is kept outside the timing on both sides, as BM_RawCopy does with sqlite3_close,
        // so neither is charged for it.
        engine.VmxClose(row.PrimaryHandle);
        engine.VmxClose(row.SecondaryHandle);
        state.ResumeTiming();
    }
    // With Iterations(5) this reports 500,000 items.
    state.SetItemsProcessed(state.iterations() * RowCount);
}

void BM_Sync(benchmark::State& state)
{
    runSync(state, false);
}

void BM_SyncJournalled(benchmark::State& state)
{
    runSync(state, true);
}

void BM_RawCopy(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const std::string secondary = freshSecondary();
        sqlite3* from = nullptr;
        sqlite3* to = nullptr;
        check(sqlite3_open_v2(files().primary.c_str(), &from, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK, "open");
        check(sqlite3_open_v2(secondary.c_str(), &to, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK, "open");
        check(sqlite3_exec(to, "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL;", nullptr, nullptr, nullptr)
                == SQLITE_OK,
            "pragmas");
        state.ResumeTiming();

        sqlite3_stmt* select = nullptr;
        sqlite3_stmt* upsert = nullptr;
        check(sqlite3_prepare_v2(from, "SELECT data FROM records WHERE key = ?1", -1, &select, nullptr) == SQLITE_OK,
            "prepare");
        check(sqlite3_prepare_v2(to,
                  "INSERT INTO records(key, data) VALUES(?1, ?2) "
                  "ON CONFLICT(key) DO UPDATE SET data = excluded.data",
                  -1, &upsert, nullptr)
                == SQLITE_OK,
            "prepare");
        // One transaction on each side, as a batch holds: the reads keep their lock.
        check(sqlite3_exec(from, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK, "begin");
        check(sqlite3_exec(to, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK, "begin");
        std::string data;
        for (int i = 0; i < RowCount; ++i) {
            const std::string key = keyOf(i);
            sqlite3_bind_blob(select, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            check(sqlite3_step(select) == SQLITE_ROW, "select");
            // The row is copied into data before the reset, because the column's blob pointer is
            // only valid until the statement is reset.
            data.assign(static_cast<const char*>(sqlite3_column_blob(select, 0)),
                static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
            sqlite3_reset(select);
            // SQLITE_STATIC suits both binds here: key and data outlive the step and reset that
            // use them.
            sqlite3_bind_blob(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_blob(upsert, 2, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
            check(sqlite3_step(upsert) == SQLITE_DONE, "upsert");
            sqlite3_reset(upsert);
        }
        check(sqlite3_exec(to, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, "commit");
        sqlite3_reset(select);
        // The read transaction ends only after the write commits, so the primary stays locked for
        // reading through the whole copy.
        check(sqlite3_exec(from, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, "end read");
        sqlite3_finalize(select);
        sqlite3_finalize(upsert);

        state.PauseTiming();
        sqlite3_close(from);
        sqlite3_close(to);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * RowCount);
}

// Setup calls files() before each benchmark, so the files are built untimed. Fixed iteration
// counts give all three runs the same number of passes.
BENCHMARK(BM_Sync)->Unit(benchmark::kMillisecond)->Iterations(5)->Setup([](const benchmark::State&) { files(); });
BENCHMARK(BM_SyncJournalled)->Unit(benchmark::kMillisecond)->Iterations(5)->Setup([](const benchmark::State&) {
    files();
});
BENCHMARK(BM_RawCopy)->Unit(benchmark::kMillisecond)->Iterations(5)->Setup([](const benchmark::State&) { files(); });

} // namespace

int main(int argc, char** argv)
{
    // After all runs, printRatio prints the sync against the raw copy and the journalled sync
    // against the plain one. It prints nothing when either run is absent, for instance when the
    // command line filters one out.
    return corvane::bench::runBenchmarks(argc, argv, [](const corvane::bench::RatioReporter& reporter) {
        const std::string what = "sync of " + std::to_string(RowCount) + " rows";
        reporter.printRatio(what.c_str(), "BM_Sync", "BM_RawCopy", 3.0);
        const std::string journalled = "journalled " + what;
        reporter.printRatio(journalled.c_str(), "BM_SyncJournalled", "BM_Sync", 1.5);
    });
}
