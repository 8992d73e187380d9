#pragma once

#include "RunReport.h"

#include <QString>

namespace corvane::cli {

// The log of runs: one line per run of corvane-cli, appended to
// $XDG_STATE_HOME/Corvane/corvane-cli.log (default ~/.local/state/Corvane),
// readable by the owner only. Messages still go to standard error; the log
// holds the line a person scans to see when a scheduled job last ran and how.
QString runLogPath();

// "2026-12-13T02:00:05+01:00 job=\"/home/ann/daily.sync\" differences=4
// applied=4 failed=0 outcome=synchronised exit=0" (one line).
QString runLogLine(const RunReport& report, const QString& isoTime);

// Appends the report's line. False, with the reason naming the log in
// error, when it cannot be written (the run's own exit code stays as it is).
bool appendRunLog(const RunReport& report, QString& error);

} // namespace corvane::cli
