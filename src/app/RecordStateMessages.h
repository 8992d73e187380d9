#pragma once

#include <QString>

namespace corvane::RecordStateMessages {

// What the person is told when the record state cannot guide Smart Delete.
inline QString missing(const QString& file)
{
    return QStringLiteral(
        "Corvane's record of the last synchronization was not found (%1).\n"
        "This time Smart Delete tells deleted records from new ones by the date of the last sync alone; "
        "from this sync on it is kept again.")
        .arg(file);
}
inline QString damaged(const QString& setAside)
{
    return QStringLiteral(
        "Corvane's record of the last synchronization was damaged; it was set aside as %1 and a new one "
        "was started.\n"
        "This time Smart Delete tells deleted records from new ones by the date of the last sync alone.")
        .arg(setAside);
}
inline QString unavailable(const QString& file)
{
    return QStringLiteral(
        "Corvane's record of the last synchronization (%1) could not be opened.\n"
        "Smart Delete tells deleted records from new ones by the date of the last sync alone, and this "
        "sync is not recorded for it.")
        .arg(file.isEmpty() ? QStringLiteral("no state folder") : file);
}
inline QString notSaved(const QString& caption)
{
    return QStringLiteral(
        "Corvane's record of this synchronization of the %1 data could not be saved; the next Smart Delete "
        "goes by the record saved before.")
        .arg(caption);
}

} // namespace corvane::RecordStateMessages
