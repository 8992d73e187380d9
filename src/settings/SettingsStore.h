#pragma once

#include <QString>
#include <QStringList>

namespace corvane {

// The per-user settings store: text values addressed by application,
// section and key. A value never written reads as the caller's default.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual QString read(const QString& application, const QString& section, const QString& key,
        const QString& defaultValue = QString()) const = 0;
    // False when the value could not be kept (takeProblems says why).
    virtual bool write(const QString& application, const QString& section, const QString& key, const QString& value)
        = 0;
    // As write, for a value also kept durably elsewhere, which a reader
    // prefers when this copy is missing or older: the store may leave it
    // unflushed, saving the run a flush to the disk. By default, write.
    virtual bool writeUnflushed(
        const QString& application, const QString& section, const QString& key, const QString& value)
    {
        return write(application, section, key, value);
    }
    // Why reads and writes since the last call failed, each once, naming the
    // file: a store that cannot be read gives defaults, and the person must
    // learn that these are not their settings.
    virtual QStringList takeProblems() { return {}; }
};

} // namespace corvane
