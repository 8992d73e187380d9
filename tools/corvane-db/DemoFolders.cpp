/*
 * Writes a complete demo pair of record databases into a folder, along with the settings and
 * record state the program reads to learn their last sync. DemoWriter first claims the folder,
 * which must be new or empty. For each data-set row it then builds the demo content and writes the
 * primary and secondary databases. It stamps both with one shared sync mark, stores the last sync
 * time and the synced records under the pair's section, and packs the secondary into a backup
 * archive. The two .sync files come last, and any failure after the folder is claimed removes
 * everything written into it.
 */
#include "DemoFolders.h"

#include "DemoData.h"

#include "database/DataSetTable.h"
#include "database/DatabaseIdentity.h"
#include "database/RecordCellText.h"
#include "database/RecordDigest.h"
#include "database/SyncMark.h"
#include "database/TimeStamps.h"
#include "engine/EngineResultText.h"
#include "engine/RecordEngine.h"
#include "secondary/BackupArchive.h"
#include "secondary/BackupSecondary.h"
#include "settings/IniFile.h"
#include "settings/IniSettingsStore.h"
#include "settings/SettingsKeys.h"
#include "sync/RecordState.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>

namespace corvane {

namespace {

DemoClock clockOfToday()
{
    // The day count comes from the UTC date while today is the local date, so near midnight the
    // two can name different days; a UTC date of 1900-01-01 gives 2.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDate epoch(1899, 12, 30);
    return { QDate::currentDate(), static_cast<double>(epoch.daysTo(now.date())), userLocale() };
}

// Error text of the form "path: reason", with the reason worded by engineResultText.
QString message(const QString& file, EngineResult result)
{
    return file + QStringLiteral(": ") + QString::fromStdString(engineResultText(result));
}

// Writes one side and gives it its database identity, into identity.
bool writeSide(const QString& file, DataSetKind kind, const std::vector<DemoRecord>& records, char typeCode,
    QString& identity, QString& error)
{
    // Each step runs only while result is still Ok, so the first failure skips all later steps.
    // Create makes a new file of the data set's kind, and every put sits between one begin and one
    // commit of a batch.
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
    if (result == Vmx::Ok) {
        identity = databaseIdentity(engine, handle, typeCode, true);
        // An empty identity counts as a failure and is reported as an I/O error.
        if (identity.isEmpty())
            result = Vmx::IoError;
    }
    // Close runs on every path, even when create or open failed and handle is still 0. Its result
    // counts only when all earlier steps succeeded and a handle was opened, so it never hides the
    // first error.
    const EngineResult closed = engine.VmxClose(handle);
    if (result == Vmx::Ok && handle != 0)
        result = closed;
    if (result != Vmx::Ok)
        error = message(file, result);
    return result == Vmx::Ok;
}

// Leaves the mark of the pair's last sync in a database, as a sync does.
bool writeSyncMark(const QString& file, const QString& section, const std::string& mark, QString& error)
{
    // Opens a database that already exists and writes the mark into its dictionary, under the
    // entry syncMarkEntry derives from the pair section. Close always runs, and its result matters
    // only if the write succeeded.
    RecordEngine engine;
    EngineHandle handle = 0;
    EngineResult result = engine.VmxOpen(QFile::encodeName(file).toStdString(), 0, Vmx::OpenReadWrite, handle);
    if (result == Vmx::Ok)
        result = engine.VmxWriteDict(handle, syncMarkEntry(section), mark);
    const EngineResult closed = engine.VmxClose(handle);
    if (result == Vmx::Ok)
        result = closed;
    if (result != Vmx::Ok)
        error = message(file, result);
    return result == Vmx::Ok;
}

QString summaryOf(const DataSetRow& row, const DemoDataSet& set)
{
    // One report line per data set: the two totals are the vector sizes, and the other counts are
    // those DemoDataSet recorded while it was built.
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
    // Both .sync files share this layout: one Corvane section naming the two folders, and one
    // entry per data-set caption set to "1", for rows 1 through RowCount.
    IniDocument document;
    const QString section = QStringLiteral("Corvane");
    document.setValue(section, QStringLiteral("Primary Folder"), primary);
    document.setValue(section, QStringLiteral("Secondary Folder"), secondary);
    for (int row = 1; row <= DataSetTable::RowCount; ++row)
        document.setValue(section, table.row(row).Caption, QStringLiteral("1"));
    return writeIniFile(file, document);
}

// Holds the target as a cleaned absolute path, plus whether this run created it. write is the only
// entry point, and undo relies on claimRoot having set createdRoot_.
class DemoWriter {
public:
    explicit DemoWriter(const QString& dir)
        : root_(QDir::cleanPath(QFileInfo(dir).absoluteFilePath()))
    {
    }

    bool write(QStringList& report, QString& error)
    {
        // A refused folder returns before anything is written, so there is nothing to undo.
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
        // Hidden and system entries count as content, so a folder holding only a dotfile is
        // refused.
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
        // Recorded before mkpath, so undo knows whether the root itself may be removed.
        createdRoot_ = !info.exists();
        if (!QDir().mkpath(root_)) {
            error = QStringLiteral("cannot create the folder ") + root_;
            return false;
        }
        return true;
    }

    bool writeAll(QStringList& report, QString& error)
    {
        // All three side folders exist before any data set is written.
        for (const auto* name : { "primary", "secondary", "backup" }) {
            if (!QDir().mkpath(folder(QString::fromLatin1(name)))) {
                error = QStringLiteral("cannot create the folder ") + folder(QString::fromLatin1(name));
                return false;
            }
        }
        const DataSetTable table;
        // One clock for all rows, so every data set lies around the same day and the same
        // last-sync time.
        const auto clock = clockOfToday();
        // Rows start at 1 and are cast straight to DataSetKind, so row n writes the kind whose
        // value is n. A row's summary is added only after its files are written, and the sync
        // files follow once every row has succeeded.
        for (int row = 1; row <= DataSetTable::RowCount; ++row) {
            const auto kind = static_cast<DataSetKind>(row);
            const auto set = buildDemoDataSet(kind, clock);
            if (!writeDataSet(table.row(row), set, clock, error))
                return false;
            report << summaryOf(table.row(row), set);
        }
        return writeSyncFiles(table, report, error);
    }

    // The pair's last sync, stored where the program looks for it: the
    // settings store of the person running the demo, under the pair's
    // identities. The backup holds the secondary's identity too, so both
    // .sync files show Smart Delete at work.
    bool writeDataSet(const DataSetRow& row, const DemoDataSet& set, const DemoClock& clock, QString& error)
    {
        // Both sides use the same file name, row.PrimaryFile, each in its own folder; each
        // identity is read from its own database.
        const auto secondary = folder(QStringLiteral("secondary"));
        QString primaryIdentity;
        QString secondaryIdentity;
        if (!writeSide(folder(QStringLiteral("primary")) + row.PrimaryFile, set.kind, set.primary, row.TypeCode,
                primaryIdentity, error)
            || !writeSide(secondary + row.PrimaryFile, set.kind, set.secondary, row.TypeCode, secondaryIdentity, error))
            return false;
        // The section "primaryIdentity@secondaryIdentity" keys the sync mark, the last-sync
        // setting and the record state. The same mark goes into both databases, so all of them
        // agree on one pair and one sync.
        const QString section = primaryIdentity + QLatin1Char('@') + secondaryIdentity;
        const std::string mark = newSyncMark();
        if (!writeSyncMark(folder(QStringLiteral("primary")) + row.PrimaryFile, section, mark, error)
            || !writeSyncMark(secondary + row.PrimaryFile, section, mark, error))
            return false;
        // The last sync time is stored as stamp text in the clock's locale.
        IniSettingsStore settings;
        writeSetting(settings, SettingsKeys::LastSync(section),
            QString::fromStdString(stampText(demoLastSyncDays(clock), clock.locale)));
        // With the last sync goes what both sides held then, as a sync keeps
        // it: each record's key, stamp and digest, and its base version, so
        // records edited on both sides since merge field by field.
        std::map<std::string, std::string> bases;
        // Keys go through recordCellText exactly as in stateOf, so the base reader finds a record
        // under the same key its state entry carries. If two synced records map to one key,
        // emplace keeps the first.
        for (const DemoSyncedRecord& record : set.lastSynced)
            bases.emplace(recordCellText(static_cast<int>(set.kind), record.key), record.data);
        // Captures bases by reference and is used only inside the saveAll call below, while bases
        // still lives; a key with no base gives nullopt.
        const RecordReader baseOf = [&bases](const std::string& key) -> std::optional<std::string> {
            const auto found = bases.find(key);
            return found == bases.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        RecordStateStore states(recordStateFile());
        if (!states.saveAll({ PairStateSave { section, stateOf(set), mark, mark, {}, {}, baseOf } })) {
            error = QStringLiteral("cannot save the record state in ") + recordStateFile();
            return false;
        }
        // Runs last, after the secondary database carries its identity and sync mark. It packs
        // that data file together with its companion file into backup/BackupFile.
        return BackupArchive::pack({ secondary + row.PrimaryFile, secondary + companionFileName(row.PrimaryFile) },
            folder(QStringLiteral("backup")) + row.BackupFile, &error);
    }

    static std::vector<StateEntry> stateOf(const DemoDataSet& set)
    {
        // One entry per synced record, in lastSynced's key order: the key as cell text, the stamp
        // at the last sync, and the digest of the data held then.
        std::vector<StateEntry> entries;
        for (const DemoSyncedRecord& record : set.lastSynced)
            entries.push_back(StateEntry {
                recordCellText(static_cast<int>(set.kind), record.key), record.stamp, recordDigest(record.data) });
        return entries;
    }

    bool writeSyncFiles(const DataSetTable& table, QStringList& report, QString& error)
    {
        // demo.sync pairs the primary folder with the secondary, and demo-backup.sync pairs it
        // with the backup folder. A write failure stops before any later file and before the final
        // report line.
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
        // The settings file and the record state file lie outside root_, so undo leaves what was
        // stored there.
        report << QStringLiteral("Stored the pairs' last sync in ")
                + IniSettingsStore().filePath(QStringLiteral("Corvane"))
                + QStringLiteral(" and what they held then in ") + recordStateFile();
        return true;
    }

    // The folder was empty or new: take everything in it away again.
    void undo()
    {
        // A root created by this run is removed entirely. A root that already existed was empty,
        // so removing its entries restores it while keeping the folder.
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
    // A fresh DemoWriter per call, so createdRoot_ never carries over from another run.
    return DemoWriter(dir).write(report, error);
}

} // namespace corvane
