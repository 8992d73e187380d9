// The whole run: the built `corvane-cli run` program, started as a user's
// timer starts it, on two folders of 20,000 appointments each that were
// synchronised before, against a floor measured in the same run: the
// corvane-run-floor program, which does the same reads and writes with raw
// SQLite (the key and data columns only, no Qt) in one transaction per
// database with the same durability (see floor/RunFloor.cpp).
//
//   changed:   2,000 records edited in the primary, 400 added to the secondary
//   no change: the two folders as the last run left them, untouched: held
//              against `corvane-cli --version` plus the floor's check of the
//              two files (status and header), the least such a run must do
//   start:     `corvane-cli --version`, the program's own start, beside
//              corvane-qt-start, a program that only starts QtCore (its
//              QCoreApplication) and prints a line: what the Qt library
//              alone costs of it
//   no change, copied: the same records in files copied back from the first
//              sync's (new files: every record is read), against the floor
//   backup:    the changed pair with the secondary as a folder holding
//              "appt.bak"; the floor unpacks, syncs and packs with libzip
//   1,000,000: the changed run at 1,000,000 records a side (100,000 edited,
//              20,000 added), with the child's peak memory per record
//
// Each run is a new process; wall-clock time and the child's CPU time are
// measured around it. Durable flushes (fsync and fdatasync calls) are counted
// by a preload library in every run and reported per run. Two ratios are
// printed for every floor: against the floor as a process (wall and CPU), and
// against the floor's own work timed inside its process, which leaves out
// the start of a small program and so is the stricter.
// Targets: with changes within 1.3x of the floor and at most two flushes
// more in every run (the fewest and the most of a run are reported beside
// the mean); no change within 1.3x of --version plus the check; the
// program's start under 10 ms of CPU (printed beside it: what it takes
// beyond the bare QtCore program's start); the backup run within 1.3x; the
// 1,000,000-record run within 2x and under 200 bytes of peak memory per
// record.
//
// The files live in a folder under CORVANE_BENCH_DIR (default: the current
// folder), which should be on the disk the user's data would be on: a memory
// file system makes every flush free. CORVANE_BENCH_KEEP=1 keeps the folder;
// CORVANE_BENCH_CLI names another corvane-cli program to measure.

#include "database/DataSetTable.h"
#include "engine/RecordEngine.h"
#include "secondary/BackupArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/BenchData.h"
#include "support/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace corvane;
using bench::appointmentOf;
using bench::check;
using bench::keyOf;

// The size of a pair: its records, how many the primary edited since the
// last sync (every tenth) and how many the secondary added.
struct PairSize {
    const char* name; // its folders' prefix
    int records;
    int edited;
    int added;
};
constexpr PairSize Usual { "", 20'000, 2'000, 400 };
constexpr PairSize Million { "million-", 1'000'000, 100'000, 20'000 };

QString benchRoot()
{
    const QByteArray configured = qgetenv("CORVANE_BENCH_DIR");
    return configured.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(configured);
}

QTemporaryDir& root()
{
    static QTemporaryDir dir(benchRoot() + QStringLiteral("/corvane-run-bench-XXXXXX"));
    check(dir.isValid(), "a bench folder");
    // CORVANE_BENCH_KEEP=1 keeps the folders for a look at them afterwards.
    dir.setAutoRemove(qEnvironmentVariableIntValue("CORVANE_BENCH_KEEP") == 0);
    return dir;
}

QString at(const QString& relative)
{
    return root().path() + QLatin1Char('/') + relative;
}

std::string text(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

void makeFolder(const QString& relative)
{
    QDir(at(relative)).removeRecursively();
    check(QDir().mkpath(at(relative)), "mkpath");
}

// ---- running a program --------------------------------------------------

struct ProcessRun {
    int exitCode = -1;
    double wallSeconds = 0;
    double cpuSeconds = 0; // user and system time of the child
    double peakBytes = 0; // the child's largest resident set
};

// Runs program with arguments in the bench's environment: its own settings,
// state and temporary folders, the flush counter preloaded. Output goes to
// a log file, shown when the run fails.
ProcessRun runProgram(const std::vector<std::string>& arguments)
{
    const auto setHere = [](std::string_view entry) {
        for (const char* name : { "XDG_CONFIG_HOME=", "XDG_STATE_HOME=", "TMPDIR=", "LD_PRELOAD=", "CORVANE_FLUSH_LOG=",
                 "CORVANE_FLOOR_TIME_LOG=" })
            if (entry.starts_with(name))
                return true;
        return false;
    };
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable)
        if (!setHere(*variable))
            environment.emplace_back(*variable);
    environment.push_back("XDG_CONFIG_HOME=" + text(at(QStringLiteral("config"))));
    environment.push_back("XDG_STATE_HOME=" + text(at(QStringLiteral("state"))));
    environment.push_back("TMPDIR=" + text(at(QStringLiteral("tmp"))));
    environment.push_back(std::string("LD_PRELOAD=") + CORVANE_FLUSH_COUNTER_LIBRARY);
    environment.push_back("CORVANE_FLUSH_LOG=" + text(at(QStringLiteral("flushes.log"))));
    environment.push_back("CORVANE_FLOOR_TIME_LOG=" + text(at(QStringLiteral("floor-time.log"))));

    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    const std::string log = text(at(QStringLiteral("run.log")));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);

    ProcessRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    check(posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0, "posix_spawn");
    int status = 0;
    struct rusage usage { };
    check(wait4(child, &status, 0, &usage) == child, "wait4");
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakBytes = double(usage.ru_maxrss) * 1024;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (run.exitCode != 0) {
        std::ifstream in(log);
        std::fprintf(stderr, "%s exited with %d:\n%s\n", arguments[0].c_str(), run.exitCode,
            std::string(std::istreambuf_iterator<char>(in), {}).c_str());
    }
    return run;
}

// The flushes the last run made, read from (and then removing) the log.
long takeFlushCount()
{
    const std::string path = text(at(QStringLiteral("flushes.log")));
    std::ifstream in(path);
    long fsyncs = 0;
    long fdatasyncs = 0;
    long total = 0;
    while (in >> fsyncs >> fdatasyncs)
        total += fsyncs + fdatasyncs;
    std::remove(path.c_str());
    return total;
}

// The floor's own work in the last run, in seconds (0 for another program),
// read from (and then removing) its log.
double takeFloorWork()
{
    const std::string path = text(at(QStringLiteral("floor-time.log")));
    std::ifstream in(path);
    double seconds = 0;
    double total = 0;
    while (in >> seconds)
        total += seconds;
    std::remove(path.c_str());
    return total;
}

// The corvane-cli to measure: the one built beside the benchmark, or another
// build of it (CORVANE_BENCH_CLI), to compare before and after a change.
std::string cliProgram()
{
    const QByteArray other = qgetenv("CORVANE_BENCH_CLI");
    return other.isEmpty() ? std::string(CORVANE_CLI_PROGRAM) : other.toStdString();
}

std::vector<std::string> cliRun(const PairSize& size, const QString& secondary)
{
    return { cliProgram(), "run", "--primary", text(at(QString::fromLatin1(size.name) + "live/primary")), "--secondary",
        text(at(QString::fromLatin1(size.name) + secondary)), "--data-sets", "appointments", "--smart-delete=no" };
}

// ---- the folders ----------------------------------------------------------

const QStringList DataFiles = { QStringLiteral("~appt.isd"), QStringLiteral("~appt.ism") };

void writeRecords(const QString& folder, int from, int to, int version)
{
    RecordEngine engine;
    const std::string path = text(at(folder) + QStringLiteral("/~appt.isd"));
    if (!QFile::exists(at(folder) + QStringLiteral("/~appt.isd")))
        check(engine.VmxCreate(path, DataSetKind::Appointments) == Vmx::Ok, "VmxCreate");
    EngineHandle handle = 0;
    check(engine.VmxOpen(path, 0, Vmx::OpenReadWrite, handle) == Vmx::Ok, "VmxOpen");
    check(engine.VmxBeginBatch(handle) == Vmx::Ok, "VmxBeginBatch");
    for (int i = from; i < to; ++i)
        check(engine.VmxPut(handle, keyOf(i), appointmentOf(i, version), Vmx::PutAddOrReplace) == Vmx::Ok, "VmxPut");
    check(engine.VmxClose(handle) == Vmx::Ok, "VmxClose");
}

// Replaces the files of folder to with those of folder from, flushed, so that
// no run pays for writing back what the copy left in the cache.
void copyFolder(const QString& from, const QString& to)
{
    makeFolder(to);
    for (const QString& name : QDir(at(from)).entryList(QDir::Files)) {
        const QString target = at(to) + QLatin1Char('/') + name;
        check(QFile::copy(at(from) + QLatin1Char('/') + name, target), "copy");
        QFile file(target);
        check(file.open(QIODevice::ReadOnly) && ::fsync(file.handle()) == 0, "fsync");
    }
    const int folder = ::open(text(at(to)).c_str(), O_RDONLY | O_DIRECTORY);
    check(folder >= 0 && ::fsync(folder) == 0 && ::close(folder) == 0, "fsync folder");
}

void packBackup(const QString& databaseFolder, const QString& backupFolder)
{
    makeFolder(backupFolder);
    QStringList files;
    for (const QString& name : DataFiles)
        files << at(databaseFolder) + QLatin1Char('/') + name;
    check(BackupArchive::pack(files, at(backupFolder) + QStringLiteral("/appt.bak")), "pack");
}

// Builds a pair's templates once: "synced/" as a first sync left the two
// folders, "changed/" with the edits of both sides, and (for the usual size)
// a backup of the changed secondary.
void prepareTemplates(const PairSize& size)
{
    static std::set<std::string> prepared;
    if (!prepared.insert(size.name).second)
        return;
    for (const char* folder : { "config", "state", "tmp" })
        if (!QDir(at(QString::fromLatin1(folder))).exists())
            makeFolder(QString::fromLatin1(folder));
    const QString name = QString::fromLatin1(size.name);
    makeFolder(name + "live/primary");
    makeFolder(name + "live/secondary");
    writeRecords(name + "live/primary", 0, size.records, 0);
    // One record short, so the first sync has something to copy and saves
    // the pair's last-sync date.
    writeRecords(name + "live/secondary", 0, size.records - 1, 0);
    check(runProgram(cliRun(size, QStringLiteral("live/secondary"))).exitCode == 0, "the first sync");
    copyFolder(name + "live/primary", name + "synced/primary");
    copyFolder(name + "live/secondary", name + "synced/secondary");

    copyFolder(name + "synced/primary", name + "changed/primary");
    copyFolder(name + "synced/secondary", name + "changed/secondary");
    // Every tenth record edited later in the primary; new ones in the secondary.
    RecordEngine engine;
    EngineHandle handle = 0;
    const std::string primary = text(at(name + "changed/primary/~appt.isd"));
    check(engine.VmxOpen(primary, 0, Vmx::OpenReadWrite, handle) == Vmx::Ok, "VmxOpen");
    check(engine.VmxBeginBatch(handle) == Vmx::Ok, "VmxBeginBatch");
    for (int i = 0; i < size.edited; ++i)
        check(
            engine.VmxPut(handle, keyOf(i * 10), appointmentOf(i * 10, 1), Vmx::PutAddOrReplace) == Vmx::Ok, "VmxPut");
    check(engine.VmxClose(handle) == Vmx::Ok, "VmxClose");
    writeRecords(name + "changed/secondary", size.records, size.records + size.added, 0);

    if (size.records == Usual.records)
        packBackup(name + "changed/secondary", name + "changed/backup");
    takeFlushCount();
    takeFloorWork();
}

// ---- the benchmarks -----------------------------------------------------

enum class Scenario { Changed, Unchanged, UnchangedCopied, Backup, MillionChanged, Version, QtStart, Check };

const PairSize& sizeOf(Scenario scenario)
{
    return scenario == Scenario::MillionChanged ? Million : Usual;
}

// Puts the scenario's files in place before a run. The untouched pair is
// put in place once and synchronised by one run (not measured), so that
// every measured run finds the files as the last run left them.
void restore(Scenario scenario)
{
    const QString name = QString::fromLatin1(sizeOf(scenario).name);
    switch (scenario) {
    case Scenario::Version:
    case Scenario::QtStart:
    case Scenario::Check:
        return;
    case Scenario::Unchanged: {
        static bool placed = false;
        if (placed)
            return;
        placed = true;
        copyFolder(QStringLiteral("synced/primary"), QStringLiteral("live/primary"));
        copyFolder(QStringLiteral("synced/secondary"), QStringLiteral("live/secondary"));
        check(runProgram(cliRun(Usual, QStringLiteral("live/secondary"))).exitCode == 0, "the run before");
        return;
    }
    case Scenario::Backup:
        copyFolder(QStringLiteral("changed/primary"), QStringLiteral("live/primary"));
        copyFolder(QStringLiteral("changed/backup"), QStringLiteral("live/backup"));
        makeFolder(QStringLiteral("live/floor-temp"));
        break;
    case Scenario::UnchangedCopied:
    case Scenario::Changed:
    case Scenario::MillionChanged: {
        const QString from = name + (scenario == Scenario::UnchangedCopied ? "synced" : "changed");
        copyFolder(from + "/primary", name + "live/primary");
        copyFolder(from + "/secondary", name + "live/secondary");
        break;
    }
    }
    makeFolder(QStringLiteral("tmp"));
}

std::vector<std::string> programRun(Scenario scenario, bool floor)
{
    const PairSize& size = sizeOf(scenario);
    const QString name = QString::fromLatin1(size.name);
    const std::string primary = text(at(name + "live/primary"));
    if (scenario == Scenario::Version)
        return { cliProgram(), "--version" };
    if (scenario == Scenario::QtStart)
        return { CORVANE_QT_START_PROGRAM };
    if (scenario == Scenario::Check)
        return { CORVANE_RUN_FLOOR_PROGRAM, "check", primary, text(at(QStringLiteral("live/secondary"))) };
    if (scenario == Scenario::Backup)
        return floor ? std::vector<std::string> { CORVANE_RUN_FLOOR_PROGRAM, "backup", primary,
            text(at(QStringLiteral("live/backup"))), text(at(QStringLiteral("live/floor-temp"))) }
                     : cliRun(size, QStringLiteral("live/backup"));
    return floor
        ? std::vector<std::string> { CORVANE_RUN_FLOOR_PROGRAM, "folder", primary, text(at(name + "live/secondary")) }
        : cliRun(size, QStringLiteral("live/secondary"));
}

void measure(benchmark::State& state, Scenario scenario, bool floor)
{
    prepareTemplates(sizeOf(scenario));
    double cpu = 0;
    double work = 0;
    double peak = 0;
    long flushes = 0;
    long fewestFlushes = LONG_MAX;
    long mostFlushes = 0;
    for (auto _ : state) {
        restore(scenario);
        takeFlushCount();
        takeFloorWork();
        const ProcessRun run = runProgram(programRun(scenario, floor));
        check(run.exitCode == 0, floor ? "the floor" : "corvane-cli");
        state.SetIterationTime(run.wallSeconds);
        cpu += run.cpuSeconds;
        peak = std::max(peak, run.peakBytes);
        work += takeFloorWork();
        const long runFlushes = takeFlushCount();
        flushes += runFlushes;
        fewestFlushes = std::min(fewestFlushes, runFlushes);
        mostFlushes = std::max(mostFlushes, runFlushes);
    }
    state.counters["child_cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["flushes"] = benchmark::Counter(double(flushes), benchmark::Counter::kAvgIterations);
    // The target holds for every run, so the extremes are reported too.
    state.counters["flushes_min"] = benchmark::Counter(double(fewestFlushes));
    state.counters["flushes_max"] = benchmark::Counter(double(mostFlushes));
    state.counters["peak_MiB"] = benchmark::Counter(peak / (1024 * 1024));
    if (work > 0)
        state.counters["floor_work_s"] = benchmark::Counter(work, benchmark::Counter::kAvgIterations);
    if (scenario == Scenario::MillionChanged)
        state.counters["peak_B_per_record"] = benchmark::Counter(peak / (2.0 * Million.records));
}

#define CORVANE_RUN_BENCHMARK(name, scenario, floor, iterations)                                                       \
    void name(benchmark::State& state)                                                                                 \
    {                                                                                                                  \
        measure(state, scenario, floor);                                                                               \
    }                                                                                                                  \
    BENCHMARK(name)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations)

constexpr int Iterations = 15;
CORVANE_RUN_BENCHMARK(BM_RunChanged, Scenario::Changed, false, Iterations);
CORVANE_RUN_BENCHMARK(BM_FloorChanged, Scenario::Changed, true, Iterations);
CORVANE_RUN_BENCHMARK(BM_RunUnchanged, Scenario::Unchanged, false, Iterations);
CORVANE_RUN_BENCHMARK(BM_Version, Scenario::Version, false, Iterations);
CORVANE_RUN_BENCHMARK(BM_QtStart, Scenario::QtStart, false, Iterations);
CORVANE_RUN_BENCHMARK(BM_FloorCheck, Scenario::Check, true, Iterations);
CORVANE_RUN_BENCHMARK(BM_RunUnchangedCopied, Scenario::UnchangedCopied, false, Iterations);
CORVANE_RUN_BENCHMARK(BM_FloorUnchangedCopied, Scenario::UnchangedCopied, true, Iterations);
CORVANE_RUN_BENCHMARK(BM_RunBackup, Scenario::Backup, false, Iterations);
CORVANE_RUN_BENCHMARK(BM_FloorBackup, Scenario::Backup, true, Iterations);
CORVANE_RUN_BENCHMARK(BM_RunMillion, Scenario::MillionChanged, false, 2);
CORVANE_RUN_BENCHMARK(BM_FloorMillion, Scenario::MillionChanged, true, 2);

} // namespace

int main(int argc, char** argv)
{
    return corvane::bench::runBenchmarks(argc, argv, [](const corvane::bench::RatioReporter& reporter) {
        reporter.printRatio("run, 2,000 + 400 changed", "BM_RunChanged", "BM_FloorChanged", 1.3);
        reporter.printCounterAbove("  durable flushes", "BM_RunChanged", "BM_FloorChanged", "flushes", 2);
        reporter.printCounterRangeAbove("  in every run", "BM_RunChanged", "BM_FloorChanged", "flushes", 2);
        reporter.printRatioToWork("  against the floor's work", "BM_RunChanged", "BM_FloorChanged");
        reporter.printRatioToSum("run, no change", "BM_RunUnchanged", { "BM_Version", "BM_FloorCheck" }, 1.3);
        reporter.printCpuAtMost("start (--version)", "BM_Version", 0.010);
        reporter.printCpuAtMost("  a bare QtCore program", "BM_QtStart", 0.010);
        reporter.printCpuAbove("  Corvane's own part", "BM_Version", "BM_QtStart");
        reporter.printRatio("run, no change, copied", "BM_RunUnchangedCopied", "BM_FloorUnchangedCopied", 1.5);
        reporter.printRatioToWork("  against the floor's work", "BM_RunUnchangedCopied", "BM_FloorUnchangedCopied");
        reporter.printRatio("run, backup secondary", "BM_RunBackup", "BM_FloorBackup", 1.3);
        reporter.printCounterRangeAbove("  durable flushes", "BM_RunBackup", "BM_FloorBackup", "flushes", 2);
        reporter.printRatioToWork("  against the floor's work", "BM_RunBackup", "BM_FloorBackup");
        reporter.printRatio("run, 1,000,000 changed", "BM_RunMillion", "BM_FloorMillion", 2.0);
        reporter.printRatioToWork("  against the floor's work", "BM_RunMillion", "BM_FloorMillion");
        reporter.printCounterRangeAbove("  durable flushes", "BM_RunMillion", "BM_FloorMillion", "flushes", 2);
        for (const char* name : { "BM_RunChanged", "BM_FloorChanged", "BM_RunUnchanged", "BM_RunUnchangedCopied",
                 "BM_FloorUnchangedCopied", "BM_RunBackup", "BM_FloorBackup", "BM_RunMillion", "BM_FloorMillion" })
            reporter.printCounter(name, "flushes", "durable flushes per run");
        reporter.printCounterAtMost(
            "BM_RunMillion", "peak_B_per_record", "bytes of peak memory per record (both sides)", 200);
    });
}
