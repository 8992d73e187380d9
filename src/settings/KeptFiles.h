#pragma once

#include "base/ProgramDoc.h"

#include <initializer_list>
#include <vector>

namespace corvane {

// The files Corvane keeps for the person, named once: the programs make
// their paths from here (PrivateFolder.h), and their manual pages' FILES
// sections too. Plain C++: the manual-page tool reads it without Qt.
enum class KeptFile {
    Settings, // Corvane.ini: folders, choices, each pair's last sync
    RecordState, // record-state.sqlite: what both sides of each pair held
    Journal, // journal.db: copies of every record a run replaced or deleted
    RunLog, // corvane-cli.log: one line per corvane-cli run
};

// The file's name in its home's Corvane folder.
const char* keptFileName(KeptFile file);
// In $XDG_STATE_HOME/Corvane, else in $XDG_CONFIG_HOME/Corvane.
bool keptInStateHome(KeptFile file);

// The files' FILES entries for a manual page, in the order given.
std::vector<FileDoc> keptFileDocs(std::initializer_list<KeptFile> files);

} // namespace corvane
