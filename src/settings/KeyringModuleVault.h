#pragma once

#include "settings/PasswordVault.h"

#include <QString>

#include <memory>

namespace corvane {

// The programs' password vault: KeychainPasswordVault (the desktop's keyring
// through QtKeychain), which lives in the module corvane-keyring.so and is
// opened at the first call, so that a run which never needs a saved password
// never loads QtKeychain, Qt D-Bus or libsecret. When the module cannot be
// opened no keyring can be reached: nothing is read or saved, and problem()
// says why ("The keyring support of this installation is missing: ...").
class KeyringModuleVault : public PasswordVault {
public:
    explicit KeyringModuleVault(QString service = QStringLiteral("Corvane"));
    ~KeyringModuleVault() override;
    KeyringModuleVault(const KeyringModuleVault&) = delete;
    KeyringModuleVault& operator=(const KeyringModuleVault&) = delete;

    bool available() const override;
    std::optional<QString> read(const QString& pairSection) const override;
    bool write(const QString& pairSection, const QString& password) override;
    QString problem() const override;

private:
    // The module's vault, opened at the first call; nullptr when it cannot be.
    PasswordVault* vault() const;

    QString service_;
    mutable bool tried_ = false;
    mutable std::unique_ptr<PasswordVault> vault_;
    mutable QString problem_;
};

// The keyring module's one function: a new KeychainPasswordVault for the service.
using MakeKeyringVault = PasswordVault* (*)(const QString& service);
inline constexpr const char* MakeKeyringVaultName = "corvane_make_keyring_vault";
inline constexpr const char* KeyringModuleFile = "corvane-keyring.so";

} // namespace corvane
