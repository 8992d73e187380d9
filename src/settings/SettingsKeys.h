#pragma once

#include "settings/SettingsStore.h"

#include <QString>

// Every key Corvane keeps in the settings store, with its default: one home
// for each, so a reader and a writer cannot spell a key two ways.
namespace corvane::SettingsKeys {

struct Key {
    QString application;
    QString section;
    QString name;
    QString defaultValue;
};

inline const QString Application = QStringLiteral("Corvane");
inline const QString SettingsSection = QStringLiteral("Settings");
inline const QString RecentSection = QStringLiteral("Recent File List");

// The main window's position, in twips.
inline Key windowLeft()
{
    return { Application, SettingsSection, QStringLiteral("Left"), QStringLiteral("0") };
}
inline Key windowTop()
{
    return { Application, SettingsSection, QStringLiteral("Top"), QStringLiteral("0") };
}
// Its size, in twips; 0 for the size it was designed at.
inline Key windowWidth()
{
    return { Application, SettingsSection, QStringLiteral("Width"), QStringLiteral("0") };
}
inline Key windowHeight()
{
    return { Application, SettingsSection, QStringLiteral("Height"), QStringLiteral("0") };
}
// "True"/"False" (or a number): FTP passwords masked in the Secondary box.
inline Key encryptFtpPaths()
{
    return { Application, SettingsSection, QStringLiteral("Encrypt"), QStringLiteral("0") };
}

// The proxy the FTP client goes through; "Proxy Use" is "1"/"0" or "True"/"False".
inline Key proxyUse()
{
    return { Application, SettingsSection, QStringLiteral("Proxy Use"), QStringLiteral("0") };
}
inline Key proxyServer()
{
    return { Application, SettingsSection, QStringLiteral("ProxyServer"), QString() };
}
inline Key ProxyPort()
{
    return { Application, SettingsSection, QStringLiteral("ProxyPort"), QString() };
}

// The selection page of the last run.
inline Key lastUsedSource()
{
    return { Application, RecentSection, QStringLiteral("LastUsedSource"), QString() };
}
// Stored without an FTP password; that lives in the keyring under LastUsedDestVaultKey.
inline Key lastUsedDest()
{
    return { Application, RecentSection, QStringLiteral("LastUsedDest"), QString() };
}
inline const QString LastUsedDestVaultKey = QStringLiteral("Recent File List/LastUsedDest");
// FTPS: the fingerprint of the one certificate trusted for LastUsedDest; not a secret.
inline Key lastUsedDestCertificate()
{
    return { Application, RecentSection, QStringLiteral("LastUsedDestCertificate"), QString() };
}
// A data-set box ("0", "1", "2") under its caption.
inline Key dataSetChoice(const QString& caption)
{
    return { Application, RecentSection, caption, QStringLiteral("1") };
}
inline Key smartDeleteChoice()
{
    return { Application, RecentSection, QStringLiteral("DeleteOpt"), QStringLiteral("0") };
}

// The keys of a .sync file, in its section "Corvane". A reader that knows
// only the older keys passes over the newer ones.
inline const QString SyncFileSection = QStringLiteral("Corvane");
inline const QString SyncFilePrimary = QStringLiteral("Primary Folder");
inline const QString SyncFileSecondary = QStringLiteral("Secondary Folder");
// FTPS: the fingerprint of the one certificate trusted for the secondary
// location; written only when there is one.
inline const QString SyncFileSecondaryCertificate = QStringLiteral("Secondary Certificate");

// The manager program's own data folder: the Primary location's default.
inline Key managerDataFolder()
{
    return { QStringLiteral("ALMANOR"), SettingsSection, QStringLiteral("Default Folder"), QString() };
}

// A pair's last synchronisation, under "primary-identity@secondary-identity".
inline Key LastSync(const QString& pairSection)
{
    return { Application, pairSection, QStringLiteral("LastSync"), QString() };
}

// How much the recovery journal keeps: the last JournalKeepRuns runs or the
// runs of the last JournalKeepDays days, whichever is more.
inline Key journalKeepRuns()
{
    return { Application, SettingsSection, QStringLiteral("JournalKeepRuns"), QStringLiteral("50") };
}
inline Key journalKeepDays()
{
    return { Application, SettingsSection, QStringLiteral("JournalKeepDays"), QStringLiteral("90") };
}

} // namespace corvane::SettingsKeys

namespace corvane {

inline QString readSetting(const SettingsStore& store, const SettingsKeys::Key& key)
{
    return store.read(key.application, key.section, key.name, key.defaultValue);
}

inline bool writeSetting(SettingsStore& store, const SettingsKeys::Key& key, const QString& value)
{
    return store.write(key.application, key.section, key.name, value);
}

inline bool writeSettingUnflushed(SettingsStore& store, const SettingsKeys::Key& key, const QString& value)
{
    return store.writeUnflushed(key.application, key.section, key.name, value);
}

} // namespace corvane
