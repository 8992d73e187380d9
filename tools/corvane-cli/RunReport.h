#pragma once

#include "sync/ResultGrids.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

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

// One field of a record that merges or conflicts: its versions, how it
// changed, and what a merge writes.
struct FieldReport {
    QString name; // the data set's name for it, or its number
    int number = 0;
    std::optional<QString> base; // nullopt: no base version known
    QString primary; // empty: the side lacks the field
    QString secondary;
    QString change; // "primary", "secondary", "agreed" or "conflict"
    std::optional<QString> merged; // nullopt where the row does not merge
};

// A record that merges, or changed on both sides since the last sync (or
// with equal stamps but different contents), with the direction the run
// gave it and the fields that changed.
struct RowReport {
    QString primary; // the record cells
    QString secondary;
    QString direction;
    QString reason; // why it is a conflict; empty for a merge without one
    std::vector<FieldReport> fields;
};

// One data set in a run.
struct DataSetReport {
    QString name; // "appointments", "todo", "phone": the names of --data-sets
    QString caption; // "Appointments"
    bool selected = false; // the job asked for it
    QString leftOut; // why it took no part; empty when it did
    std::int64_t primaryRecords = -1; // record counts when opened; -1 when not opened
    std::int64_t secondaryRecords = -1;
    // Both files were exactly as the pair's last complete sync left them:
    // none of their records was read.
    bool unchanged = false;
    // Details rows of the analysis by direction.
    std::int64_t toSecondary = 0;
    std::int64_t toPrimary = 0;
    std::int64_t deletions = 0;
    std::int64_t ignored = 0;
    std::int64_t merges = 0;
    std::int64_t copied = 0; // copies and merges Synchronize applied (rows shown "=")
    std::vector<RowReport> conflicts;
    std::vector<RowReport> merged; // rows that merge without a conflict
};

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

    bool dryRun = false;
    std::array<DataSetReport, 3> dataSets; // rows 1..3
    bool analysed = false; // Analyze ran to its end; summary holds its counts
    bool synchronised = false; // Synchronize ran; summary holds the actual counts too
    bool analysisIncomplete = false; // a database could not be read to the end
    // Versions changed since the last sync that Synchronize overwrote, kept
    // in the journal's run overwrittenRun.
    std::int64_t changesOverwritten = 0;
    std::int64_t overwrittenRun = 0;
    SummaryGrid summary;
};

} // namespace corvane::cli
