// The whole run: the built `corvane-cli run` program, started as a user's
// timer starts it, on two folders of 20,000 appointments each that were
// synchronised before, against a floor measured in the same run: the
// corvane-run-floor program, which does the same reads and writes with raw
// SQLite in one transaction per database with the same durability (see
// floor/RunFloor.cpp).
//
//   changed:   2,000 records edited in the primary, 400 added to the secondary
//   unchanged: the two folders as the first sync left them
//   backup:    the changed pair with the secondary as a folder holding
//              "appt.bak"; the floor unpacks, syncs and packs with libzip
//
// Each run is a new process; wall-clock time and the child's CPU time are
// measured around it. Durable flushes (fsync and fdatasync calls) are counted
// by a preload library in every run and reported per run.
// Target: every run within 1.5x of its floor.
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

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace corvane;
using bench::appointmentOf;
using bench::check;
using bench::keyOf;

constexpr int RecordCount = 20'000;
constexpr int EditedInPrimary = 2'000;
constexpr int AddedToSecondary = 400;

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
};

// Runs program with arguments in the bench's environment: its own settings,
// state and temporary folders, the flush counter preloaded. Output goes to
// a log file, shown when the run fails.
ProcessRun runProgram(const std::vector<std::string>& arguments)
{
    const auto setHere = [](std::string_view entry) {
        for (const char* name :
            { "XDG_CONFIG_HOME=", "XDG_STATE_HOME=", "TMPDIR=", "LD_PRELOAD=", "CORVANE_FLUSH_LOG=" })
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

// The corvane-cli to measure: the one built beside the benchmark, or another
// build of it (CORVANE_BENCH_CLI), to compare before and after a change.
std::string cliProgram()
{
    const QByteArray other = qgetenv("CORVANE_BENCH_CLI");
    return other.isEmpty() ? std::string(CORVANE_CLI_PROGRAM) : other.toStdString();
}

std::vector<std::string> cliRun(const QString& secondary)
{
    return { cliProgram(), "run", "--primary", text(at(QStringLiteral("live/primary"))), "--secondary",
        text(at(secondary)), "--data-sets", "appointments", "--smart-delete=no" };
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

// Builds the templates once: "synced/" as a first sync left the two folders,
// "changed/" with the edits of both sides, and a backup of each secondary.
void prepareTemplates()
{
    static bool prepared = false;
    if (prepared)
        return;
    for (const char* folder : { "config", "state", "tmp" })
        makeFolder(QString::fromLatin1(folder));
    makeFolder(QStringLiteral("live/primary"));
    makeFolder(QStringLiteral("live/secondary"));
    writeRecords(QStringLiteral("live/primary"), 0, RecordCount, 0);
    // One record short, so the first sync has something to copy and saves
    // the pair's last-sync date.
    writeRecords(QStringLiteral("live/secondary"), 0, RecordCount - 1, 0);
    check(runProgram(cliRun(QStringLiteral("live/secondary"))).exitCode == 0, "the first sync");
    copyFolder(QStringLiteral("live/primary"), QStringLiteral("synced/primary"));
    copyFolder(QStringLiteral("live/secondary"), QStringLiteral("synced/secondary"));

    copyFolder(QStringLiteral("synced/primary"), QStringLiteral("changed/primary"));
    copyFolder(QStringLiteral("synced/secondary"), QStringLiteral("changed/secondary"));
    // Every tenth record edited later in the primary; new ones in the secondary.
    RecordEngine engine;
    EngineHandle handle = 0;
    const std::string primary = text(at(QStringLiteral("changed/primary/~appt.isd")));
    check(engine.VmxOpen(primary, 0, Vmx::OpenReadWrite, handle) == Vmx::Ok, "VmxOpen");
    check(engine.VmxBeginBatch(handle) == Vmx::Ok, "VmxBeginBatch");
    for (int i = 0; i < EditedInPrimary; ++i)
        check(
            engine.VmxPut(handle, keyOf(i * 10), appointmentOf(i * 10, 1), Vmx::PutAddOrReplace) == Vmx::Ok, "VmxPut");
    check(engine.VmxClose(handle) == Vmx::Ok, "VmxClose");
    writeRecords(QStringLiteral("changed/secondary"), RecordCount, RecordCount + AddedToSecondary, 0);

    packBackup(QStringLiteral("changed/secondary"), QStringLiteral("changed/backup"));
    takeFlushCount();
    prepared = true;
}

// ---- the benchmarks -----------------------------------------------------

enum class Scenario { Changed, Unchanged, Backup };

void restore(Scenario scenario)
{
    const QString from = scenario == Scenario::Unchanged ? QStringLiteral("synced") : QStringLiteral("changed");
    copyFolder(from + QStringLiteral("/primary"), QStringLiteral("live/primary"));
    if (scenario == Scenario::Backup) {
        copyFolder(QStringLiteral("changed/backup"), QStringLiteral("live/backup"));
        makeFolder(QStringLiteral("live/floor-temp"));
    } else {
        copyFolder(from + QStringLiteral("/secondary"), QStringLiteral("live/secondary"));
    }
    makeFolder(QStringLiteral("tmp"));
}

std::vector<std::string> floorRun(Scenario scenario)
{
    if (scenario == Scenario::Backup)
        return { CORVANE_RUN_FLOOR_PROGRAM, "backup", text(at(QStringLiteral("live/primary"))),
            text(at(QStringLiteral("live/backup"))), text(at(QStringLiteral("live/floor-temp"))) };
    return { CORVANE_RUN_FLOOR_PROGRAM, "folder", text(at(QStringLiteral("live/primary"))),
        text(at(QStringLiteral("live/secondary"))) };
}

void measure(benchmark::State& state, Scenario scenario, bool floor)
{
    prepareTemplates();
    double cpu = 0;
    long flushes = 0;
    for (auto _ : state) {
        restore(scenario);
        takeFlushCount();
        const ProcessRun run
            = runProgram(floor ? floorRun(scenario)
                               : cliRun(scenario == Scenario::Backup ? QStringLiteral("live/backup")
                                                                     : QStringLiteral("live/secondary")));
        check(run.exitCode == 0, floor ? "the floor" : "corvane-cli run");
        state.SetIterationTime(run.wallSeconds);
        cpu += run.cpuSeconds;
        flushes += takeFlushCount();
    }
    state.counters["child_cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["flushes"] = benchmark::Counter(double(flushes), benchmark::Counter::kAvgIterations);
}

void BM_RunChanged(benchmark::State& state)
{
    measure(state, Scenario::Changed, false);
}
void BM_FloorChanged(benchmark::State& state)
{
    measure(state, Scenario::Changed, true);
}
void BM_RunUnchanged(benchmark::State& state)
{
    measure(state, Scenario::Unchanged, false);
}
void BM_FloorUnchanged(benchmark::State& state)
{
    measure(state, Scenario::Unchanged, true);
}
void BM_RunBackup(benchmark::State& state)
{
    measure(state, Scenario::Backup, false);
}
void BM_FloorBackup(benchmark::State& state)
{
    measure(state, Scenario::Backup, true);
}

constexpr int Iterations = 15;
BENCHMARK(BM_RunChanged)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Iterations);
BENCHMARK(BM_FloorChanged)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Iterations);
BENCHMARK(BM_RunUnchanged)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Iterations);
BENCHMARK(BM_FloorUnchanged)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Iterations);
BENCHMARK(BM_RunBackup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Iterations);
BENCHMARK(BM_FloorBackup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Iterations);

} // namespace

int main(int argc, char** argv)
{
    return corvane::bench::runBenchmarks(argc, argv, [](const corvane::bench::RatioReporter& reporter) {
        reporter.printRatio("run, 2,000 + 400 changed", "BM_RunChanged", "BM_FloorChanged", 1.5);
        reporter.printRatio("run, no changes", "BM_RunUnchanged", "BM_FloorUnchanged", 1.5);
        reporter.printRatio("run, backup secondary", "BM_RunBackup", "BM_FloorBackup", 1.5);
        for (const char* name : { "BM_RunChanged", "BM_FloorChanged", "BM_RunUnchanged", "BM_FloorUnchanged",
                 "BM_RunBackup", "BM_FloorBackup" })
            reporter.printCounter(name, "flushes", "durable flushes per run");
    });
}
