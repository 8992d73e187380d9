/*
 * Maps an application name to its own INI file under the config folder. read loads that file
 * afresh on every call and returns the default when the file, section or key is missing. write and
 * writeUnflushed both go through change, which makes the folder, takes the lock, rereads the file,
 * sets one value and writes the whole file back. Failures from both paths collect in problems_
 * until takeProblems hands them over.
 */
#include "settings/IniSettingsStore.h"

#include "settings/FileLock.h"
#include "settings/IniFile.h"
#include "settings/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace corvane {

namespace {

bool isFolderName(const QString& name)
{
    // This rules out names that would leave the config folder or name it, such as ".." or "a/b",
    // and NUL, which no file name can hold.
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

} // namespace

IniSettingsStore::IniSettingsStore()
    : IniSettingsStore(configHomeFolder())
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
    // Example: config folder "/home/u/.config" and "Corvane" give
    // "/home/u/.config/Corvane/Corvane.ini".
    return configFolder_ + QLatin1Char('/') + application + QLatin1Char('/') + application + QStringLiteral(".ini");
}

QString IniSettingsStore::read(
    const QString& application, const QString& section, const QString& key, const QString& defaultValue) const
{
    const QString file = filePath(application);
    if (file.isEmpty())
        return defaultValue;
    FileProblem problem;
    const auto document = readIniFile(file, &problem);
    // The failure is only noted, so read still returns the default rather than failing.
    if (!document)
        noteProblem(fileProblemText(QStringLiteral("The settings file"), file, problem));
    const auto value = document ? document->value(section, key) : std::nullopt;
    return value.value_or(defaultValue);
}

bool IniSettingsStore::write(
    const QString& application, const QString& section, const QString& key, const QString& value)
{
    return change(application, section, key, value, IniFlush::Now);
}

bool IniSettingsStore::writeUnflushed(
    const QString& application, const QString& section, const QString& key, const QString& value)
{
    return change(application, section, key, value, IniFlush::Deferred);
}

bool IniSettingsStore::change(
    const QString& application, const QString& section, const QString& key, const QString& value, IniFlush flush)
{
    const QString file = filePath(application);
    // setValue would ignore blank names and the file would still be written, so these are refused
    // here to return false instead.
    if (file.isEmpty() || section.trimmed().isEmpty() || key.trimmed().isEmpty())
        return false;
    const QString folder = QFileInfo(file).absolutePath();
    if (!makePrivateFolder(folder)) {
        noteProblem(QStringLiteral("The settings folder %1 could not be made").arg(folder));
        return false;
    }
    // The application's own folder holds nothing but its settings.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Read, change and write under the lock, the file read afresh: a run
    // writing at the same moment keeps its keys and this one keeps its own.
    const FileLock lock(file + QStringLiteral(".lock"));
    FileProblem problem;
    auto document = readIniFile(file, &problem);
    if (!document) { // unreadable: keep what is there rather than replace it
        noteProblem(fileProblemText(QStringLiteral("The settings file"), file, problem));
        return false;
    }
    document->setValue(section, key, value);
    QString error;
    if (!writeIniFile(file, *document, &error, flush)) {
        noteProblem(QStringLiteral("The settings file %1 could not be written (%2)").arg(file, error));
        return false;
    }
    return true;
}

QStringList IniSettingsStore::takeProblems()
{
    // The list is returned and left empty, so each problem is handed over once.
    return std::exchange(problems_, {});
}

void IniSettingsStore::noteProblem(const QString& problem) const
{
    // Repeated reads of the same bad file note it once until the list is taken.
    if (!problems_.contains(problem))
        problems_.append(problem);
}

} // namespace corvane
