#include "settings/IniFile.h"

#include "base/RegularFile.h"

#include <QFileInfo>
#include <QSaveFile>

namespace corvane {

std::optional<IniDocument> readIniFile(const QString& path, FileProblem* problem)
{
    FileProblem refused;
    const std::optional<QByteArray> text = readRegularFile(path, TextFileBound, refused);
    if (text)
        return IniDocument::parse(*text);
    if (refused.kind == FileProblem::Kind::Missing)
        return IniDocument {};
    if (problem)
        *problem = refused;
    return std::nullopt;
}

bool writeIniFile(const QString& path, const IniDocument& document, QString* error)
{
    QSaveFile file(path);
    const auto failed = [&file, error] {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed();
    // Set on the temporary file, so the renamed file is never readable by others.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return failed();
    const QByteArray text = document.serialise();
    // Flushed here: a full disk reported only by the flush inside commit()
    // would still rename an empty file over the settings.
    if (file.write(text) != text.size() || !file.flush())
        return failed();
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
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
