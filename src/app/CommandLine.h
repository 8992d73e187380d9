#pragma once

#include <QString>
#include <QStringList>

namespace corvane {

// What the program's command line asks for, read word by word as the system
// passes the words (a quoted path with blanks is one word): at most one .sync
// file and the word AUTORUN. A path that merely contains the letters
// "autorun" is a path, never a request to synchronise unattended, because a
// double-click on such a file must not change any record.
struct CommandLine {
    // The first word ending in ".sync" (any letter case), its extension
    // written in lower case as job files have always been named
    // ("Daily.SYNC" names "Daily.sync"). Empty when none is named.
    QString syncFile;
    // The word AUTORUN stands alone (any letter case).
    bool autoRunAsked = false;
    // Words that are neither AUTORUN nor the first .sync file.
    QStringList strayWords;

    // An unattended pass never starts from a command line read only in part.
    bool autoRun() const { return autoRunAsked && strayWords.isEmpty(); }
};

CommandLine parseCommandLine(const QStringList& words);

} // namespace corvane
