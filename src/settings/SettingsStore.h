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
    // Why reads and writes since the last call failed, each once, naming the
    // file: a store that cannot be read gives defaults, and the person must
    // learn that these are not their settings.
    virtual QStringList takeProblems() { return {}; }
};

} // namespace corvane
