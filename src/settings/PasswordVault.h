#pragma once

#include <QString>

#include <optional>

namespace corvane {

// Where saved database passwords live: never the settings file. Keyed by the
// pair's settings section.
class PasswordVault {
public:
    virtual ~PasswordVault() = default;
    // False when no keyring can be reached: nothing can be saved then.
    virtual bool available() const = 0;
    // The saved password, or nullopt when none is saved or none can be read.
    virtual std::optional<QString> read(const QString& pairSection) const = 0;
    // An empty password removes the saved one. False when it could not be stored.
    virtual bool write(const QString& pairSection, const QString& password) = 0;
    // Why no keyring can be reached when the reason is this installation's,
    // not the desktop's (a part of the program is missing); empty otherwise.
    virtual QString problem() const { return QString(); }
};

} // namespace corvane
