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
    QString jobFile;                 // JOB.sync; empty with --primary/--secondary
    QString primary;
    QString secondary;
    std::array<bool, 3> dataSets{true, true, true}; // rows 1..3: appointments, todo, phone
    SmartDeleteMode smartDelete = SmartDeleteMode::Ask;
    bool dryRun = false;
    ConflictMode conflicts = ConflictMode::Newer;
};

struct ParsedCommandLine {
    std::optional<CliOptions> options; // nullopt: bad usage, or help was asked for
    QString error;                     // why the usage is bad; empty for --help
};

// arguments: the program's arguments without its name.
ParsedCommandLine parseCommandLine(const QStringList& arguments);

QString usageText();

} // namespace corvane::cli
