#pragma once

#include "settings/KeptFiles.h"

#include <QString>

namespace corvane {

// Creates the folder, and any missing parents, readable by the owner alone.
// True when it exists afterwards (also when another process made it meanwhile).
bool makePrivateFolder(const QString& folder);

// Corvane's folder for what it keeps about past runs (record states,
// journals, logs): $XDG_STATE_HOME/Corvane, by default
// ~/.local/state/Corvane, created owner-only. Empty when it cannot be made.
QString corvaneStateFolder();

// $XDG_CONFIG_HOME, or ~/.config where it is unset or relative.
QString configHomeFolder();
// $XDG_STATE_HOME, or ~/.local/state where it is unset or relative.
QString stateHomeFolder();

// The kept file's path (its folder is not made).
QString keptFilePath(KeptFile file);
// The kept file's path, its folder made owner-only first; empty when the
// folder cannot be made.
QString keptFileInPrivateFolder(KeptFile file);

} // namespace corvane
