/*
 * Forwards the vault calls to a KeychainPasswordVault made by the keyring module, which vault()
 * loads at the first call. A failed load is never repeated: every later call answers as if no
 * keyring exists, and problem() keeps the reason.
 */
#include "settings/KeyringModuleVault.h"

#include "settings/ProgramModule.h"

namespace corvane {

KeyringModuleVault::KeyringModuleVault(QString service)
    : service_(std::move(service))
{
}

KeyringModuleVault::~KeyringModuleVault() = default;

PasswordVault* KeyringModuleVault::vault() const
{
    // One attempt per object: once a load has failed, later calls return nullptr without asking
    // the loader again.
    if (tried_)
        return vault_.get();
    tried_ = true;
    QString error;
    const auto make = reinterpret_cast<MakeKeyringVault>(
        programModuleFunction(programModuleFolder() + QLatin1String(KeyringModuleFile), MakeKeyringVaultName, error));
    if (make)
        vault_.reset(make(service_));
    // Also reached when make returns nullptr; error is then empty, so the message ends after the
    // colon.
    if (!vault_)
        problem_ = QStringLiteral("The keyring support of this installation is missing: ") + error;
    return vault_.get();
}

bool KeyringModuleVault::available() const
{
    const PasswordVault* keyring = vault();
    return keyring && keyring->available();
}

std::optional<QString> KeyringModuleVault::read(const QString& pairSection) const
{
    const PasswordVault* keyring = vault();
    return keyring ? keyring->read(pairSection) : std::nullopt;
}

bool KeyringModuleVault::write(const QString& pairSection, const QString& password)
{
    PasswordVault* keyring = vault();
    return keyring && keyring->write(pairSection, password);
}

QString KeyringModuleVault::problem() const
{
    return problem_;
}

} // namespace corvane
