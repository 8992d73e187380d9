#pragma once

#include <QString>

namespace corvane {

// What the program's command line asks for: a .sync file to load and the
// unattended pass.
struct CommandLine {
    // The text up to the "." of the first ".sync" (any letter case),
    // followed by "sync": "C:/Jobs/Daily.SYNC AUTORUN" names
    // "C:/Jobs/Daily.sync". Quotes stay part of it. Empty when none is named.
    QString syncFile;
    // "AUTORUN" appears anywhere, in any letter case.
    bool autoRun = false;
};

CommandLine parseCommandLine(const QString& commandLine);

} // namespace corvane
