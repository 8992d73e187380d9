#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::bench {

// Prints Google Benchmark's usual table, then how a measured run compares
// with the floor it is held against (the same work done with raw SQLite in
// the same run), in wall-clock and CPU time: the machine may be shared, and
// CPU time is then the steadier figure.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter()
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular)
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations <= 0)
                continue;
            const auto n = static_cast<double>(run.iterations);
            Seconds seconds { run.real_accumulated_time / n, run.cpu_accumulated_time / n };
            // A benchmark that times another process reports that process's
            // CPU time per run in this counter.
            if (const auto child = run.counters.find("child_cpu_s"); child != run.counters.end())
                seconds.cpu = child->second.value;
            perRun_[run.run_name.function_name] = seconds;
            for (const auto& [name, counter] : run.counters)
                counters_[run.run_name.function_name][name] = counter.value;
        }
    }

    // One line: "what", both times of both runs, the ratios and whether they
    // are within target. Nothing when either run did not take place.
    void printRatio(const char* what, const std::string& measured, const std::string& floor, double target) const
    {
        const auto m = perRun_.find(measured);
        const auto f = perRun_.find(floor);
        if (m == perRun_.end() || f == perRun_.end() || f->second.real <= 0 || f->second.cpu <= 0)
            return;
        const double real = m->second.real / f->second.real;
        const double cpu = m->second.cpu / f->second.cpu;
        std::printf("%-26s %8.1f ms (cpu %8.1f)  floor %8.1f ms (cpu %8.1f)  ratio %.2f (cpu %.2f), "
                    "target <= %.1f: %s\n",
            what, m->second.real * 1000, m->second.cpu * 1000, f->second.real * 1000, f->second.cpu * 1000, real, cpu,
            target, real <= target && cpu <= target ? "met" : "MISSED");
    }

    // One line: a measured run against a yardstick made of several runs
    // added up (the program's bare start plus the least work, say).
    void printRatioToSum(
        const char* what, const std::string& measured, const std::vector<std::string>& parts, double target) const
    {
        const auto m = perRun_.find(measured);
        if (m == perRun_.end())
            return;
        Seconds sum;
        for (const std::string& part : parts) {
            const auto p = perRun_.find(part);
            if (p == perRun_.end())
                return;
            sum.real += p->second.real;
            sum.cpu += p->second.cpu;
        }
        if (sum.real <= 0 || sum.cpu <= 0)
            return;
        const double real = m->second.real / sum.real;
        const double cpu = m->second.cpu / sum.cpu;
        std::printf("%-26s %8.1f ms (cpu %8.1f)  sum   %8.1f ms (cpu %8.1f)  ratio %.2f (cpu %.2f), "
                    "target <= %.1f: %s\n",
            what, m->second.real * 1000, m->second.cpu * 1000, sum.real * 1000, sum.cpu * 1000, real, cpu, target,
            real <= target && cpu <= target ? "met" : "MISSED");
    }

    // One line: a measured run (a whole process) against the floor's own
    // work timed inside its process (counter "floor_work_s": without the
    // start and exit of a process), the stricter of the two ratios.
    void printRatioToWork(const char* what, const std::string& measured, const std::string& floor) const
    {
        const auto m = perRun_.find(measured);
        const auto f = counters_.find(floor);
        if (m == perRun_.end() || f == counters_.end())
            return;
        const auto work = f->second.find("floor_work_s");
        if (work == f->second.end() || work->second <= 0)
            return;
        std::printf("%-26s %8.1f ms             floor work %6.1f ms inside its process    ratio %.2f\n", what,
            m->second.real * 1000, work->second * 1000, m->second.real / work->second);
    }

    // One line: how much a counter of a run exceeds the floor's ("flushes"
    // per run, say), against the most it may.
    void printCounterAbove(
        const char* what, const std::string& measured, const std::string& floor, const char* counter, double most) const
    {
        const std::optional<double> m = counterOf(measured, counter);
        const std::optional<double> f = counterOf(floor, counter);
        if (!m || !f)
            return;
        std::printf("%-26s %8.1f more than the floor's %.1f, target <= %.1f: %s\n", what, *m - *f, *f, most,
            *m - *f <= most ? "met" : "MISSED");
    }

    // One line: a run's CPU time per run against the most it may take.
    void printCpuAtMost(const char* what, const std::string& run, double mostSeconds) const
    {
        const auto r = perRun_.find(run);
        if (r == perRun_.end())
            return;
        std::printf("%-26s %8.1f ms of CPU, target < %.1f: %s\n", what, r->second.cpu * 1000, mostSeconds * 1000,
            r->second.cpu < mostSeconds ? "met" : "MISSED");
    }

    // One line: the extremes of a counter over a run's iterations (counters
    // "<counter>_min" and "<counter>_max") against the floor's most, and
    // whether the run's largest stays within most above it: a target that
    // holds for every run, not on average.
    void printCounterRangeAbove(
        const char* what, const std::string& measured, const std::string& floor, const char* counter, double most) const
    {
        const std::string min = std::string(counter) + "_min";
        const std::string max = std::string(counter) + "_max";
        const std::optional<double> low = counterOf(measured, min);
        const std::optional<double> high = counterOf(measured, max);
        const std::optional<double> floorHigh = counterOf(floor, max);
        if (!low || !high || !floorHigh)
            return;
        std::printf("%-26s %8.0f to %.0f a run, the floor's at most %.0f: at most %.0f more, target <= %.0f: %s\n",
            what, *low, *high, *floorHigh, *high - *floorHigh, most, *high - *floorHigh <= most ? "met" : "MISSED");
    }

    // One line: the CPU time a run adds to another's: the program's start
    // beyond a bare program's on the same library, what the program itself
    // can still cut.
    void printCpuAbove(const char* what, const std::string& run, const std::string& base) const
    {
        const auto r = perRun_.find(run);
        const auto b = perRun_.find(base);
        if (r == perRun_.end() || b == perRun_.end())
            return;
        std::printf("%-26s %8.1f ms of CPU beyond the %.1f ms of %s\n", what, (r->second.cpu - b->second.cpu) * 1000,
            b->second.cpu * 1000, base.c_str());
    }

    // One line: a counter of a run ("flushes" per run, say), when it ran.
    void printCounter(const std::string& run, const std::string& counter, const char* what) const
    {
        const auto r = counters_.find(run);
        if (r == counters_.end())
            return;
        const auto c = r->second.find(counter);
        if (c == r->second.end())
            return;
        const std::optional<double> low = counterOf(run, counter + "_min");
        const std::optional<double> high = counterOf(run, counter + "_max");
        if (low && high)
            std::printf("%-26s %8.1f %s (%.0f to %.0f)\n", run.c_str(), c->second, what, *low, *high);
        else
            std::printf("%-26s %8.1f %s\n", run.c_str(), c->second, what);
    }

    // One line: a counter of a run against the most it may.
    void printCounterAtMost(const std::string& run, const std::string& counter, const char* what, double most) const
    {
        const std::optional<double> value = counterOf(run, counter);
        if (value)
            std::printf("%-26s %8.1f %s, target < %.0f: %s\n", run.c_str(), *value, what, most,
                *value < most ? "met" : "MISSED");
    }

private:
    std::optional<double> counterOf(const std::string& run, const std::string& counter) const
    {
        const auto r = counters_.find(run);
        if (r == counters_.end())
            return std::nullopt;
        const auto c = r->second.find(counter);
        return c == r->second.end() ? std::nullopt : std::optional<double>(c->second);
    }

    struct Seconds {
        double real = 0;
        double cpu = 0;
    };
    std::map<std::string, Seconds> perRun_;
    std::map<std::string, std::map<std::string, double>> counters_;
};

// The main of a benchmark program: runs what the command line selects, then
// lets printSummary add its ratio lines.
inline int runBenchmarks(int argc, char** argv, const std::function<void(const RatioReporter&)>& printSummary)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace corvane::bench
