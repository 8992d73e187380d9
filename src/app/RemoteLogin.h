#pragma once

#include <QString>

namespace corvane {

class PasswordVault;
class SettingsStore;

// A secondary location as a run will use it: a remote address written
// "scheme://user@host/dir/" (no password, as the README shows it) gets the
// password the window keeps in the keyring for this very address. ~/.netrc
// is read by the client itself. The password stays in memory only.
struct RemoteLogin {
    QString location; // with the keyring's password when one was found
    bool needsPassword = false; // FTP or FTPS with a user, and no password anywhere
    QString who; // "user@host", for a prompt
};
RemoteLogin completeRemoteLogin(const QString& location, const SettingsStore& settings, const PasswordVault& vault);

// The address with this password in it.
QString withRemotePassword(const QString& location, const QString& password);

} // namespace corvane
