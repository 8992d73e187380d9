#pragma once

#include "database/DataSetTable.h"

#include <QString>

#include <functional>

namespace corvane {

class UserInterface;
class SettingsStore;

// What the secondary-side routines need to know of the wizard: the two
// locations as Next normalised them, the private temporary folder, and how to
// reach the person and the settings. Paths end with a separator.
struct SecondaryContext {
    QString primaryPath;
    QString secondaryPath; // a folder, or an "ftp://" address
    QString tempPath; // this run's private temporary folder
    UserInterface& ui;
    const SettingsStore& settings;
};

} // namespace corvane
