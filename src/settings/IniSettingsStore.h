#pragma once

#include "settings/IniFile.h"
#include "settings/SettingsStore.h"

#include <QString>

namespace corvane {

// The per-user settings store as INI files, one per application:
// <config>/<Application>/<Application>.ini, where <config> is
// $XDG_CONFIG_HOME (read when the store is made) or ~/.config. "Corvane" is
// this program's own; "ALMANOR" is where the manager keeps its settings.
//
// Every write goes through to disk at once, atomically, into a file and a
// folder only the owner can read. It reads the file afresh, changes its one
// value and writes it back under a lock on "<Application>.ini.lock" beside
// it, so concurrent runs (other processes, other store objects) keep each
// other's values. Values are kept whole (no length limit);
// section and key names are matched without regard to case. A file that is
// not a regular file, or larger than 1 MiB, reads as empty and is never
// replaced; takeProblems names it.
class IniSettingsStore : public SettingsStore {
public:
    IniSettingsStore();
    explicit IniSettingsStore(QString configFolder);

    QString read(const QString& application, const QString& section, const QString& key,
        const QString& defaultValue = QString()) const override;
    bool write(const QString& application, const QString& section, const QString& key, const QString& value) override;
    // The file replaced whole as by write, but not flushed (IniFlush::Deferred).
    bool writeUnflushed(
        const QString& application, const QString& section, const QString& key, const QString& value) override;
    QStringList takeProblems() override;

    // The file that holds the application's values; empty for a name that
    // cannot be a folder name (empty, ".", "..", or holding "/").
    QString filePath(const QString& application) const;

private:
    bool change(
        const QString& application, const QString& section, const QString& key, const QString& value, IniFlush flush);
    void noteProblem(const QString& problem) const;

    QString configFolder_;
    mutable QStringList problems_;
};

} // namespace corvane
