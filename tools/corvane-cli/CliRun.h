#pragma once

#include "CliOptions.h"
#include "RunReport.h"

namespace corvane::cli {

// Exit codes of corvane-cli.
enum ExitCode : int {
    ExitSuccess = 0, // synchronised, identical, or (dry run) analysed
    ExitFailure = 1, // a failure the system reported; its message was printed
    ExitUsage = 2, // bad usage; the usage text was printed
    ExitCancelled = 3, // cancelled, access denied, or an answer was needed
};

// Runs Next, Analyze and (unless a dry run) Synchronize, printing the
// results on standard output. The report carries the exit code.
RunReport runJob(const CliOptions& options);

} // namespace corvane::cli
