#include "settings/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace corvane {

std::optional<IniDocument> readIniFile(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return IniDocument {};
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return IniDocument::parse(text);
}

bool writeIniFile(const QString& path, const IniDocument& document)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Set on the temporary file, so the renamed file is never readable by others.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    const QByteArray text = document.serialise();
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString ReadIniValue(const QString& path, const QString& section, const QString& key, const QString& defaultValue)
{
    if (path.isEmpty())
        return defaultValue;
    const auto document = readIniFile(path);
    const auto value = document ? document->value(section, key) : std::nullopt;
    return value.value_or(defaultValue);
}

bool WriteIniValue(const QString& path, const QString& section, const QString& key, const QString& value)
{
    if (path.isEmpty() || section.trimmed().isEmpty() || key.trimmed().isEmpty() || QFileInfo(path).isDir())
        return false;
    auto document = readIniFile(path);
    if (!document)
        return false;
    document->setValue(section, key, value);
    return writeIniFile(path, *document);
}

} // namespace corvane
