#include "DemoFolders.h"

#include "DemoData.h"

#include "database/DataSetTable.h"
#include "database/TimeStamps.h"
#include "engine/EngineResultText.h"
#include "engine/RecordEngine.h"
#include "secondary/BackupArchive.h"
#include "secondary/BackupSecondary.h"
#include "settings/IniFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvane {

namespace {

// Longest folder text the program reads back from a .sync file.
constexpr int SyncValueLimit = 80;

DemoClock clockOfToday()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDate epoch(1899, 12, 30);
    return { QDate::currentDate(), static_cast<double>(epoch.daysTo(now.date())), userLocale() };
}

QString message(const QString& file, EngineResult result)
{
    return file + QStringLiteral(": ") + QString::fromStdString(engineResultText(result));
}

bool writeSide(const QString& file, DataSetKind kind, const std::vector<DemoRecord>& records, QString& error)
{
    RecordEngine engine;
    const auto path = QFile::encodeName(file).toStdString();
    EngineResult result = engine.VmxCreate(path, kind);
    EngineHandle handle = 0;
    if (result == Vmx::Ok)
        result = engine.VmxOpen(path, 0, Vmx::OpenReadWrite, handle);
    if (result == Vmx::Ok)
        result = engine.VmxBeginBatch(handle);
    for (std::size_t i = 0; result == Vmx::Ok && i < records.size(); ++i)
        result = engine.VmxPut(handle, records[i].key, records[i].data, Vmx::PutAddOrReplace);
    if (result == Vmx::Ok)
        result = engine.VmxCommitBatch(handle);
    const EngineResult closed = engine.VmxClose(handle);
    if (result == Vmx::Ok && handle != 0)
        result = closed;
    if (result != Vmx::Ok)
        error = message(file, result);
    return result == Vmx::Ok;
}

QString summaryOf(const DataSetRow& row, const DemoDataSet& set)
{
    return QStringLiteral("%1: %2 records in primary, %3 in secondary; changed since the last sync: %4 in primary, "
                          "%5 in secondary, %6 in both; new: %7 in primary, %8 in secondary; deleted: %9 in primary, "
                          "%10 in secondary")
        .arg(row.Caption)
        .arg(set.primary.size())
        .arg(set.secondary.size())
        .arg(set.changedOnPrimary)
        .arg(set.changedOnSecondary)
        .arg(set.changedOnBoth)
        .arg(set.newOnPrimary)
        .arg(set.newOnSecondary)
        .arg(set.deletedOnPrimary)
        .arg(set.deletedOnSecondary);
}

bool writeSyncFile(const QString& file, const QString& primary, const QString& secondary, const DataSetTable& table)
{
    IniDocument document;
    const QString section = QStringLiteral("Corvane");
    document.setValue(section, QStringLiteral("Primary Folder"), primary);
    document.setValue(section, QStringLiteral("Secondary Folder"), secondary);
    for (int row = 1; row <= DataSetTable::RowCount; ++row)
        document.setValue(section, table.row(row).Caption, QStringLiteral("1"));
    return writeIniFile(file, document);
}

class DemoWriter {
public:
    explicit DemoWriter(const QString& dir)
        : root_(QDir::cleanPath(QFileInfo(dir).absoluteFilePath()))
    {
    }

    bool write(QStringList& report, QString& error)
    {
        if (!claimRoot(error))
            return false;
        if (!writeAll(report, error)) {
            undo();
            return false;
        }
        return true;
    }

private:
    QString folder(const QString& name) const { return root_ + QLatin1Char('/') + name + QLatin1Char('/'); }

    bool claimRoot(QString& error)
    {
        const QFileInfo info(root_);
        if (info.exists() && !info.isDir()) {
            error = root_ + QStringLiteral(" is a file, not a folder");
            return false;
        }
        if (info.exists()
            && !QDir(root_).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            error = root_ + QStringLiteral(" is not empty; the demo writes only into an empty or new folder");
            return false;
        }
        createdRoot_ = !info.exists();
        if (!QDir().mkpath(root_)) {
            error = QStringLiteral("cannot create the folder ") + root_;
            return false;
        }
        return true;
    }

    bool writeAll(QStringList& report, QString& error)
    {
        for (const auto* name : { "primary", "secondary", "backup" }) {
            if (!QDir().mkpath(folder(QString::fromLatin1(name)))) {
                error = QStringLiteral("cannot create the folder ") + folder(QString::fromLatin1(name));
                return false;
            }
        }
        const DataSetTable table;
        const auto clock = clockOfToday();
        for (int row = 1; row <= DataSetTable::RowCount; ++row) {
            const auto kind = static_cast<DataSetKind>(row);
            const auto set = buildDemoDataSet(kind, clock);
            if (!writeDataSet(table.row(row), set, error))
                return false;
            report << summaryOf(table.row(row), set);
        }
        return writeSyncFiles(table, report, error);
    }

    bool writeDataSet(const DataSetRow& row, const DemoDataSet& set, QString& error)
    {
        const auto secondary = folder(QStringLiteral("secondary"));
        if (!writeSide(folder(QStringLiteral("primary")) + row.PrimaryFile, set.kind, set.primary, error)
            || !writeSide(secondary + row.PrimaryFile, set.kind, set.secondary, error))
            return false;
        return BackupArchive::Pack({ secondary + row.PrimaryFile, secondary + CompanionFileName(row.PrimaryFile) },
            folder(QStringLiteral("backup")) + row.BackupFile, &error);
    }

    bool writeSyncFiles(const DataSetTable& table, QStringList& report, QString& error)
    {
        const auto primary = folder(QStringLiteral("primary"));
        for (const auto& [file, secondary] :
            { std::pair { QStringLiteral("demo.sync"), folder(QStringLiteral("secondary")) },
                std::pair { QStringLiteral("demo-backup.sync"), folder(QStringLiteral("backup")) } }) {
            const auto path = root_ + QLatin1Char('/') + file;
            if (!writeSyncFile(path, primary, secondary, table)) {
                error = QStringLiteral("cannot write ") + path;
                return false;
            }
            report << QStringLiteral("Wrote ") + path;
        }
        if (folder(QStringLiteral("secondary")).size() > SyncValueLimit)
            report << QStringLiteral("Warning: the folder names are longer than %1 characters; Corvane reads only "
                                     "the first %1 characters of a .sync value.")
                          .arg(SyncValueLimit);
        return true;
    }

    // The folder was empty or new: take everything in it away again.
    void undo()
    {
        if (createdRoot_) {
            QDir(root_).removeRecursively();
            return;
        }
        for (const auto& entry : QDir(root_).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (entry.isDir())
                QDir(entry.absoluteFilePath()).removeRecursively();
            else
                QFile::remove(entry.absoluteFilePath());
        }
    }

    QString root_;
    bool createdRoot_ = false;
};

} // namespace

bool writeDemo(const QString& dir, QStringList& report, QString& error)
{
    return DemoWriter(dir).write(report, error);
}

} // namespace corvane
