#pragma once

#include "database/DataSetTable.h"
#include "database/PasswordCheck.h"
#include "engine/EngineTypes.h"

#include <QString>

namespace corvane {

class PasswordVault;
class RecordEngine;
class SettingsStore;
class UserInterface;

// Opens one database file: read-write, or read-only when the engine says the
// file cannot be written. Answers the engine's result of the last attempt.
// option: Vmx::OpenDurable, or Vmx::OpenScratchCopy for a temporary copy.
EngineResult OpenDatabaseFile(
    RecordEngine& engine, const QString& path, EngineHandle& handle, std::int16_t option = Vmx::OpenDurable);

// What opening a pair needs from the wizard.
struct PairOpening {
    RecordEngine& engine;
    const SettingsStore& settings;
    PasswordVault& vault;
    UserInterface& ui;
    QString primaryPath; // ends with a separator
    QString secondaryPath; // ends with a separator
    QString tempPath; // where prepared secondary copies lie
    bool writeIdentities; // false in a dry run: nothing is written into the databases
};

enum class PairOpenResult {
    Opened,
    Failed, // a file could not be opened (the message was shown); both are closed again
    AccessDenied, // the password prompt was given up ("Access Denied" was shown)
    WrongDataSet, // a file holds another data set (the message was shown); both are closed again
};

// Opens both databases of a data set, records their handles and counts in
// row, reads the pair's last-sync stamp (settling pairSection) and checks the
// databases' passwords. Both sides are always attempted, so a failed primary
// still shows the message for a failed secondary. A file whose layout or
// identity belongs to another data set is refused before anything is written
// into either database. refused then names the file, and for a file that
// did not open says why ("<path> is a named pipe", "<path>: the file is in
// use by another program").
PairOpenResult OpenDataSetPair(const PairOpening& opening, DataSetRow& row, QString& pairSection,
    PasswordState& passwords, QString* refused = nullptr);

} // namespace corvane
