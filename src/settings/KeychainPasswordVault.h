#pragma once

#include "settings/PasswordVault.h"

#include <QString>

namespace corvane {

// Saved database passwords in the desktop's keyring (the Secret Service,
// through QtKeychain): service "Corvane", one entry per pair section. There
// is no plain-text fallback: without a keyring nothing is saved at all.
//
// QtKeychain works asynchronously; each call here runs its job to the end in
// a local event loop, so it needs a Q(Core)Application and blocks the caller
// until the keyring answers (or the user answers an unlock prompt).
class KeychainPasswordVault : public PasswordVault {
public:
    explicit KeychainPasswordVault(QString service = QStringLiteral("Corvane"));

    // Asks the keyring afresh each time: true when it answers a lookup.
    bool available() const override;
    std::optional<QString> read(const QString& pairSection) const override;
    bool write(const QString& pairSection, const QString& password) override;

private:
    QString service_;
};

} // namespace corvane
