#include "settings/IniSettingsStore.h"

#include "settings/FileLock.h"
#include "settings/IniFile.h"
#include "settings/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvane {

namespace {

QString defaultConfigFolder()
{
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG rules ignore a relative XDG_CONFIG_HOME.
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + QStringLiteral("/.config");
}

bool isFolderName(const QString& name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

} // namespace

IniSettingsStore::IniSettingsStore()
    : IniSettingsStore(defaultConfigFolder())
{
}

IniSettingsStore::IniSettingsStore(QString configFolder)
    : configFolder_(std::move(configFolder))
{
}

QString IniSettingsStore::filePath(const QString& application) const
{
    if (!isFolderName(application))
        return {};
    return configFolder_ + QLatin1Char('/') + application + QLatin1Char('/') + application + QStringLiteral(".ini");
}

QString IniSettingsStore::read(
    const QString& application, const QString& section, const QString& key, const QString& defaultValue) const
{
    const QString file = filePath(application);
    if (file.isEmpty())
        return defaultValue;
    const auto document = readIniFile(file);
    const auto value = document ? document->value(section, key) : std::nullopt;
    return value.value_or(defaultValue);
}

void IniSettingsStore::write(
    const QString& application, const QString& section, const QString& key, const QString& value)
{
    const QString file = filePath(application);
    if (file.isEmpty() || section.trimmed().isEmpty() || key.trimmed().isEmpty())
        return;
    const QString folder = QFileInfo(file).absolutePath();
    if (!makePrivateFolder(folder))
        return;
    // The application's own folder holds nothing but its settings.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Read, change and write under the lock, the file read afresh: a run
    // writing at the same moment keeps its keys and this one keeps its own.
    const FileLock lock(file + QStringLiteral(".lock"));
    auto document = readIniFile(file);
    if (!document)
        return; // unreadable: keep what is there rather than replace it
    document->setValue(section, key, value);
    writeIniFile(file, *document);
}

} // namespace corvane
