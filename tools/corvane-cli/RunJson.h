#pragma once

#include "RunReport.h"

#include <QByteArray>

namespace corvane::cli {

// The report of a run as the one JSON document `corvane-cli run --json`
// writes on standard output. Its shape is run-report.schema.json beside this
// file (and the README): locations with FTP passwords masked, the Summary's
// counts, per data set the record counts, the Details rows by direction, the
// copies applied, the merges and conflicts field by field, why it was left
// out, and the outcome.
QByteArray runJson(const RunReport& report);

} // namespace corvane::cli
