#pragma once

#include <QString>

namespace corvane {

// The per-user settings store: text values addressed by application,
// section and key. A value never written reads as the caller's default.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual QString read(const QString& application, const QString& section, const QString& key,
        const QString& defaultValue = QString()) const = 0;
    virtual void write(const QString& application, const QString& section, const QString& key, const QString& value)
        = 0;
};

} // namespace corvane
