#pragma once

#include <QString>

#include <cstdint>

namespace corvane::cli {

// How a run ended, as the run log and --json name it.
enum class RunOutcome {
    Synchronised, // the records were copied and deleted as analysed
    Identical, // nothing differed
    DryRun, // analysed; --dry-run changed nothing
    Failed, // a failure; exit code 1
    Cancelled, // cancelled, access denied or an answer was needed; exit code 3
    NotRun, // the job could not be read; exit code 2
};

const char* outcomeName(RunOutcome outcome);

// What one run of corvane-cli did, for its log line and --json.
struct RunReport {
    QString job; // the .sync file as given, or empty for --primary/--secondary
    QString primary; // the locations, FTP passwords masked
    QString secondary;
    std::int64_t differences = 0; // Details rows of the analysis
    std::int64_t toApply = 0; // of those, rows with a direction other than Ignore
    std::int64_t failed = 0; // rows Synchronize could not apply
    RunOutcome outcome = RunOutcome::NotRun;
    int exitCode = 0;
};

} // namespace corvane::cli
