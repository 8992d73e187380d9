// corvane-keyring.so: the desktop keyring's password vault
// (KeychainPasswordVault, on QtKeychain), opened by KeyringModuleVault at its
// first call. Its one exported function makes a vault.

#include "settings/KeychainPasswordVault.h"
#include "settings/KeyringModuleVault.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) corvane::PasswordVault* corvane_make_keyring_vault(
    const QString& service)
{
    return new corvane::KeychainPasswordVault(service);
}

// The function's type is the one the vault calls it through.
static_assert(std::is_same_v<decltype(&corvane_make_keyring_vault), corvane::MakeKeyringVault>);
