#include "app/RemoteLogin.h"

#include "secondary/Netrc.h"
#include "secondary/RemoteAddress.h"
#include "settings/PasswordVault.h"
#include "settings/SettingsKeys.h"

namespace corvane {

namespace {

// Two addresses of one directory for one user, whatever their passwords.
bool sameDirectoryAndUser(RemoteAddress first, RemoteAddress second)
{
    first.password.reset();
    second.password.reset();
    return buildRemoteAddress(first) == buildRemoteAddress(second);
}

} // namespace

RemoteLogin completeRemoteLogin(const QString& location, const SettingsStore& settings, const PasswordVault& vault)
{
    RemoteLogin login { location, false, QString() };
    const std::optional<RemoteAddress> address = parseRemoteAddress(location);
    if (!address || !address->user || address->user->isEmpty() || address->password)
        return login;
    login.who = *address->user + QLatin1Char('@') + address->host;
    if (netrcPassword(userNetrcPath(), address->host, *address->user))
        return login; // the client reads it there
    // The window keeps the password of its last secondary address in the keyring.
    const std::optional<RemoteAddress> lastUsed
        = parseRemoteAddress(readSetting(settings, SettingsKeys::lastUsedDest()));
    if (lastUsed && sameDirectoryAndUser(*lastUsed, *address) && vault.available()) {
        const std::optional<QString> saved = vault.read(SettingsKeys::LastUsedDestVaultKey);
        if (saved && !saved->isEmpty()) {
            login.location = withRemotePassword(location, *saved);
            return login;
        }
    }
    // SSH logs in with the user's key or agent.
    login.needsPassword = address->scheme != RemoteScheme::Sftp;
    return login;
}

QString withRemotePassword(const QString& location, const QString& password)
{
    return addressWithPassword(location, password);
}

} // namespace corvane
