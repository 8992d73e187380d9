// The analysis (scan both sides, match, recommend) at 1,000,000 records a
// side, 10% of them differing, against a floor measured in the same run:
// both files' keys and stamps read with plain SQLite (same field codec) and
// matched in a hash map. Target: the analysis within 2x of the floor.
//
// Memory: the heap in use (mallinfo2: uordblks + hblkhd) is sampled during
// the analysis on every 1024th progress call and at its end; the peak above
// the heap in use before it, divided by the 2,000,000 records scanned, is
// printed as bytes per scanned record. Target: under 200.

#include "base/UserInterface.h"
#include "database/DataSetTable.h"
#include "database/RecordCollection.h"
#include "database/ScanDatabase.h"
#include "engine/RecordCodec.h"
#include "engine/RecordEngine.h"
#include "sync/Analysis.h"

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

constexpr int RecordCount = 1'000'000;

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The two sides: record i has key 1000000+i on both, except that every 40th
// is on the primary only and has a secondary-only partner (key 3000000+i),
// and every 20th (offset 1) was edited on one side (alternating): 10% differ.
struct Sides {
    std::string primary;
    std::string secondary;
};

void fill(const std::string& path, bool primarySide)
{
    RecordEngine engine;
    check(engine.VmxCreate(path, DataSetKind::Appointments) == Vmx::Ok, "VmxCreate");
    EngineHandle handle = 0;
    check(engine.VmxOpen(path, 0, Vmx::OpenReadWrite, handle) == Vmx::Ok, "VmxOpen");
    check(engine.VmxBeginBatch(handle) == Vmx::Ok, "VmxBeginBatch");
    for (int i = 0; i < RecordCount; ++i) {
        const bool oneSided = i % 40 == 0;
        const int key = oneSided && !primarySide ? 3'000'000 + i : 1'000'000 + i;
        const bool edited = i % 20 == 1 && ((i / 20) % 2 == 0) == primarySide;
        check(engine.VmxPut(handle, std::to_string(key), appointmentOf(i, edited ? 1 : 0), Vmx::PutAddOrReplace) == Vmx::Ok,
              "VmxPut");
    }
    check(engine.VmxClose(handle) == Vmx::Ok, "VmxClose");
}

const Sides& sides()
{
    static QTemporaryDir folder;
    static const Sides files = [] {
        Sides s{(folder.path() + QStringLiteral("/primary.isd")).toStdString(),
                (folder.path() + QStringLiteral("/secondary.isd")).toStdString()};
        fill(s.primary, true);
        fill(s.secondary, false);
        return s;
    }();
    return files;
}

// The person watching: counts progress calls and samples the heap now and then.
class MeasuringInterface : public UserInterface {
public:
    void showMessage(const QString&) override {}
    Answer ask(Question, const QString&, bool) override { return Answer::No; }
    bool promptPassword(const PasswordRequest&, const PasswordCheck&) override { return false; }
    void showProgress(std::int64_t, std::int64_t, const QString&) override
    {
        if ((++calls_ & 1023) == 0)
            sample();
    }
    void sample() { peak_ = std::max(peak_, heapInUse()); }
    void reset() { peak_ = heapInUse(); }
    std::size_t peak() const { return peak_; }

private:
    std::uint64_t calls_ = 0;
    std::size_t peak_ = 0;
};

double bytesPerRecord = 0;
std::int64_t differing = 0;

void BM_Analysis(benchmark::State& state)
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
        ui.sample();
        AnalyzeRecords(primaryRecords, secondaryRecords, AnalysisRules{}, details, counts, ui);
        ui.sample();

        state.PauseTiming();
        differing = static_cast<std::int64_t>(details.rows.size());
        bytesPerRecord = static_cast<double>(ui.peak() - before) / (2.0 * RecordCount);
        check(counts.IdenticalCount == RecordCount - RecordCount / 40 - RecordCount / 20, "counts");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 2 * RecordCount);
}

void BM_AnalysisFloor(benchmark::State& state)
{
    const Sides& files = sides();
    for (auto _ : state) {
        sqlite3* primary = nullptr;
        sqlite3* secondary = nullptr;
        check(sqlite3_open_v2(files.primary.c_str(), &primary, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK, "open");
        check(sqlite3_open_v2(files.secondary.c_str(), &secondary, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK, "open");
        const auto walk = [](sqlite3* db, auto&& visit) {
            sqlite3_stmt* select = nullptr;
            check(sqlite3_prepare_v2(db, "SELECT key, data FROM records ORDER BY key", -1, &select, nullptr) ==
                      SQLITE_OK,
                  "prepare");
            std::string stamp;
            while (sqlite3_step(select) == SQLITE_ROW) {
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
        primaryStamps.reserve(RecordCount);
        walk(primary, [&](std::string_view key, const std::string& stamp) { primaryStamps.emplace(key, stamp); });
        std::int64_t rows = 0;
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
        check(rows == differing || differing == 0, "floor rows");
        benchmark::DoNotOptimize(rows);
        sqlite3_close(primary);
        sqlite3_close(secondary);
    }
    state.SetItemsProcessed(state.iterations() * 2 * RecordCount);
}

BENCHMARK(BM_Analysis)->Unit(benchmark::kMillisecond)->Iterations(3)->Setup([](const benchmark::State&) { sides(); });
BENCHMARK(BM_AnalysisFloor)->Unit(benchmark::kMillisecond)->Iterations(3)->Setup([](const benchmark::State&) {
    sides();
});

} // namespace

int main(int argc, char** argv)
{
    return corvane::bench::runBenchmarks(argc, argv, [](const corvane::bench::RatioReporter& reporter) {
        const std::string what = "analysis of 2 x " + std::to_string(RecordCount) + " records";
        reporter.printRatio(what.c_str(), "BM_Analysis", "BM_AnalysisFloor", 2.0);
        if (differing > 0)
            std::printf("%lld records differ\n", static_cast<long long>(differing));
        if (bytesPerRecord > 0)
            std::printf("peak heap during the analysis: %.1f bytes per scanned record (target < 200): %s\n",
                        bytesPerRecord, bytesPerRecord < 200 ? "met" : "MISSED");
    });
}
