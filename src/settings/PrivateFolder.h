#pragma once

#include <QString>

namespace corvane {

// Creates the folder, and any missing parents, readable by the owner alone.
// True when it exists afterwards (also when another process made it meanwhile).
bool makePrivateFolder(const QString& folder);

// Corvane's folder for what it keeps about past runs (record states,
// journals, logs): $XDG_STATE_HOME/Corvane, by default
// ~/.local/state/Corvane, created owner-only. Empty when it cannot be made.
QString corvaneStateFolder();

} // namespace corvane
