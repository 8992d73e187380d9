#pragma once

#include "ConflictChoice.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace corvane::cli {

// How the Smart Delete question is answered.
enum class SmartDeleteMode { Ask, Yes, No };

// A parsed "run" command line.
struct CliOptions {
    QString jobFile; // JOB.sync; empty with --primary/--secondary
    QString primary;
    QString secondary;
    std::array<bool, 3> dataSets { true, true, true }; // rows 1..3: appointments, todo, phone
    SmartDeleteMode smartDelete = SmartDeleteMode::Ask;
    bool dryRun = false;
    bool forceDelete = false; // synchronise even when most of a data set would be deleted
    bool json = false; // one JSON document on standard output; tables on standard error
    ConflictMode conflicts = ConflictMode::Newer;
};

// What the command line asks for.
enum class CliRequest { Run, History, Show, Undo, Help, Version, BadUsage };

struct ParsedCommandLine {
    CliRequest request = CliRequest::BadUsage;
    std::optional<CliOptions> options; // set for Run only
    QString run; // Show, Undo: "last" or a run's number
    bool dryRun = false; // Undo
    QString command; // Help: the command whose help is asked for; empty for the whole help
    QString error; // why the usage is bad (BadUsage)
};

// arguments: the program's arguments without its name.
ParsedCommandLine parseCommandLine(const QStringList& arguments);

// The usage forms, for a message about bad usage.
QString usageText();
// The whole help (--help), or a command's (corvane-cli undo --help).
QString helpText(const QString& command = QString());

} // namespace corvane::cli
