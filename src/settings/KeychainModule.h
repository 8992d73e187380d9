#pragma once

#include <QString>

// The interface of the keyring module (src/keychain/): three functions that
// run one QtKeychain job each and answer its error code, as below. The
// module is opened on first use by KeychainPasswordVault.

namespace corvane::keychain {

// QKeychain::Error codes the vault tells apart.
inline constexpr int NoError = 0;
inline constexpr int EntryNotFound = 1;
// Not a QtKeychain code: the module itself could not be opened.
inline constexpr int ModuleMissing = -1;

using ReadFunction = int (*)(const QString& service, const QString& key, QString* text);
using WriteFunction = int (*)(const QString& service, const QString& key, const QString& text);
using DeleteFunction = int (*)(const QString& service, const QString& key);

inline constexpr const char* ReadName = "corvane_keychain_read";
inline constexpr const char* WriteName = "corvane_keychain_write";
inline constexpr const char* DeleteName = "corvane_keychain_delete";

} // namespace corvane::keychain
