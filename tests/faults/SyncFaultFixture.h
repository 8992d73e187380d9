#pragma once

// A pair of folders that was synchronised once and then changed on both
// sides, a wizard run over it on real parts (record engine, data and backup
// files), and the checks that a run must pass whatever failed in it.

#include "app/Wizard.h"
#include "base/UserInterface.h"
#include "database/TestRecordFiles.h"
#include "engine/RecordEngine.h"
#include "secondary/BackupArchive.h"
#include "secondary/BackupSecondary.h"
#include "settings/PasswordVault.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "support/FaultVfs.h"
#include "support/IsolatedTest.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <array>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace corvane::test {

enum class SecondaryKind { LiveFolder, BackupFolder };

// The records of one data set on both sides.
struct PairRecords {
    std::map<std::string, RecordData> primary;
    std::map<std::string, RecordData> secondary;
    bool operator==(const PairRecords&) const = default;
};

inline void PrintTo(const PairRecords& pair, std::ostream* out)
{
    const auto keys = [out](const std::map<std::string, RecordData>& records) {
        for (const auto& [key, data] : records)
            *out << ' ' << key << '(' << std::hash<std::string> {}(data) % 10000 << ')';
    };
    *out << "primary:";
    keys(pair.primary);
    *out << "; secondary:";
    keys(pair.secondary);
}

// Per data-set row 1..3; index 0 unused.
using Sides = std::array<PairRecords, DataSetTable::RowCount + 1>;

// What a run keeps about a pair that says the two sides were alike at a
// moment: a run marks a pair only when that is true. Everything Corvane keeps
// per pair for the next run's analysis belongs here.
struct PairMark {
    QString lastSync; // "<unset>" for none
    bool operator==(const PairMark&) const = default;
};
using PairMarks = std::array<PairMark, DataSetTable::RowCount + 1>;

// A person who agrees to Smart Delete and to uploads and reads every message.
class AgreeingUserInterface : public UserInterface {
public:
    void showMessage(const QString& text) override { messages << text; }
    Answer ask(Question, const QString&, bool) override { return Answer::Yes; }
    bool promptPassword(const PasswordRequest&, const PasswordCheck&) override { return false; }
    void showProgress(std::int64_t, std::int64_t, const QString&) override { }

    QStringList messages;
};

// The per-user settings, kept in memory: the runs here start over from one
// state hundreds of times, and the INI store flushes every value it writes.
class MemorySettingsStore : public SettingsStore {
public:
    QString read(const QString& application, const QString& section, const QString& key,
        const QString& defaultValue) const override
    {
        const auto found = values.find({ application, section, key });
        return found == values.end() ? defaultValue : found->second;
    }
    bool write(const QString& application, const QString& section, const QString& key, const QString& value) override
    {
        values[{ application, section, key }] = value;
        return true;
    }

    std::map<std::tuple<QString, QString, QString>, QString> values;
};

// No database here has a password, and nothing is saved.
class NoPasswordVault : public PasswordVault {
public:
    bool available() const override { return false; }
    std::optional<QString> read(const QString&) const override { return std::nullopt; }
    bool write(const QString&, const QString&) override { return false; }
};

struct RunResult {
    NextOutcome next = NextOutcome::NothingSelected;
    AnalyzeOutcome analyze = AnalyzeOutcome::Cancelled;
    bool reachedSync = false;
    SynchronizeOutcome sync;
    QStringList messages;
};

class SyncFaultFixture : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        primary = makeDir(QStringLiteral("primary")) + QLatin1Char('/');
        secondary = makeDir(QStringLiteral("secondary")) + QLatin1Char('/');
        FaultVfs::install();
        // The data files, their journals and the temporary copies of backups.
        FaultVfs::watch({ primary, secondary, tempDir() });
    }

    void TearDown() override
    {
        FaultVfs::disarm();
        FaultVfs::watch({});
        IsolatedTest::TearDown();
    }

    static const DataSetRow& rowOf(int row)
    {
        static const DataSetTable table;
        return table.row(row);
    }
    static DataSetKind kindOf(int row) { return static_cast<DataSetKind>(row); }

    static RecordData recordOf(DataSetKind kind, const TestRecord& record)
    {
        RecordData data;
        const RecordLayout& layout = layoutOf(kind);
        RecordEngine::VmxStoreField(data, layout.lastModifiedField, record.stamp);
        RecordEngine::VmxStoreField(data, layout.deletionLogField, "Logged " + record.key);
        for (const auto& [number, value] : record.fields)
            RecordEngine::VmxStoreField(data, static_cast<std::int16_t>(number), value);
        return data;
    }

    // Adds or replaces records and deletes others in an existing file,
    // keeping its identity.
    static void editDatabase(const QString& path, DataSetKind kind, const std::vector<TestRecord>& puts,
        const std::vector<std::string>& deletes)
    {
        RecordEngine engine;
        EngineHandle handle = 0;
        ASSERT_EQ(engine.VmxOpen(path.toStdString(), 0, Vmx::OpenReadWrite, handle), Vmx::Ok) << path.toStdString();
        for (const TestRecord& record : puts)
            ASSERT_EQ(engine.VmxPut(handle, record.key, recordOf(kind, record), Vmx::PutAddOrReplace), Vmx::Ok);
        for (const std::string& key : deletes)
            ASSERT_EQ(engine.VmxDelete(handle, key), Vmx::Ok) << key;
        engine.VmxClose(handle);
    }

    // The secondary's database file of a row, made readable: the live file,
    // or the file unpacked from the folder's backup into a scratch folder.
    QString secondaryFile(int row)
    {
        const QString file = rowOf(row).PrimaryFile;
        if (secondaryKind == SecondaryKind::LiveFolder)
            return secondary + file;
        const QString scratch = path(QStringLiteral("unpacked-%1").arg(row));
        QDir(scratch).removeRecursively();
        QDir().mkpath(scratch);
        EXPECT_TRUE(
            BackupArchive::unpack(secondary + rowOf(row).BackupFile, scratch, { file, companionFileName(file) }))
            << rowOf(row).BackupFile.toStdString();
        return scratch + QLatin1Char('/') + file;
    }

    void writeSecondary(int row, const std::vector<TestRecord>& records)
    {
        if (secondaryKind == SecondaryKind::LiveFolder) {
            writeDatabase(secondary + rowOf(row).PrimaryFile, kindOf(row), records);
            return;
        }
        const QString staging = makeDir(QStringLiteral("staging")) + QLatin1Char('/');
        writeDatabase(staging + rowOf(row).PrimaryFile, kindOf(row), records);
        ASSERT_TRUE(CompressToBackup(rowOf(row), staging, secondary));
        QDir(staging).removeRecursively();
    }

    void editSecondary(int row, const std::vector<TestRecord>& puts, const std::vector<std::string>& deletes)
    {
        const QString file = secondaryFile(row);
        editDatabase(file, kindOf(row), puts, deletes);
        if (secondaryKind == SecondaryKind::BackupFolder) {
            ASSERT_TRUE(CompressToBackup(rowOf(row), QFileInfo(file).path(), secondary));
        }
    }

    // Two sides never synchronised: the first sync gives both files their
    // identities and copies records both ways.
    void buildNeverSyncedPair()
    {
        const auto old = [](const char* key) { return TestRecord { key, stampOf(45000.5) }; };
        writeDatabase(primary + "~appt.isd", DataSetKind::Appointments, { old("1"), old("2"), old("3") });
        writeSecondary(1, { old("1"), old("4") });
        writeDatabase(primary + "~todo.isd", DataSetKind::ToDoItems, { old("10"), old("11") });
        writeSecondary(2, { old("10") });
        writeDatabase(primary + "~phone.isd", DataSetKind::TelephoneBook, { old("20") });
        writeSecondary(3, { old("21") });
    }

    // Both sides held the same records at the last sync; since then each
    // side changed records, added some and deleted some, in every data set,
    // so a sync copies both ways and deletes on both sides.
    void buildSyncedThenChangedPair()
    {
        buildNeverSyncedPair();
        const RunResult first = runSync();
        ASSERT_EQ(first.sync.status, SynchronizeOutcome::Status::Synchronized);
        // Later than the last sync, which is now.
        const auto changed = [](const char* key, const char* text) {
            return TestRecord { key, stampOf(60000.5), { { 1, text } } };
        };

        editDatabase(primary + "~appt.isd", DataSetKind::Appointments, { changed("2", "primary"), changed("5", "new") },
            { "3" });
        editSecondary(1, { changed("1", "secondary"), changed("6", "new") }, { "4" });
        editDatabase(primary + "~todo.isd", DataSetKind::ToDoItems, {}, { "11" });
        editSecondary(2, { changed("12", "new") }, {});
        editDatabase(primary + "~phone.isd", DataSetKind::TelephoneBook, { changed("20", "primary") }, {});
        editSecondary(3, {}, { "21" });
    }

    // One run of the program: Next, Analyze and, when there is something to
    // do, Synchronize; then Finish.
    RunResult runSync()
    {
        RecordEngine engine;
        NoPasswordVault vault;
        AgreeingUserInterface ui;
        RunResult result;
        {
            Wizard wizard(engine, settings, vault, ui);
            wizard.startUp({});
            wizard.setSourceText(primary);
            wizard.setDestText(secondary);
            result.next = wizard.next();
            if (result.next == NextOutcome::Opened) {
                result.analyze = wizard.analyze();
                if (result.analyze == AnalyzeOutcome::Recommendations) {
                    result.reachedSync = true;
                    result.sync = wizard.synchronize();
                }
            }
            if (!wizard.ended())
                wizard.finish();
        }
        result.messages = ui.messages;
        return result;
    }

    PairMark pairMarkOf(const QString& primaryFile, const QString& secondaryFile) const
    {
        const QString section
            = QString::fromStdString(readDictionary(primaryFile)["ID"] + "@" + readDictionary(secondaryFile)["ID"]);
        PairMark mark;
        mark.lastSync
            = settings.read(SettingsKeys::Application, section, QStringLiteral("LastSync"), QStringLiteral("<unset>"));
        return mark;
    }

    PairMarks pairMarks()
    {
        PairMarks marks;
        for (int row = 1; row <= DataSetTable::RowCount; ++row)
            marks.at(static_cast<std::size_t>(row)) = pairMarkOf(primary + rowOf(row).PrimaryFile, secondaryFile(row));
        return marks;
    }

    // PRAGMA integrity_check on the file, opened for writing as the program
    // opens it, so that a transaction a failure left behind is rolled back
    // first, and the record count the file keeps agrees with its records.
    static void expectWholeFile(const QString& path)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.toLocal8Bit().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK)
            << path.toStdString();
        const auto text = [db](const char* sql) {
            sqlite3_stmt* statement = nullptr;
            std::string answer = "<no answer>";
            if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK
                && sqlite3_step(statement) == SQLITE_ROW)
                answer = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            else
                answer = sqlite3_errmsg(db);
            sqlite3_finalize(statement);
            return answer;
        };
        EXPECT_EQ(text("PRAGMA integrity_check"), "ok") << path.toStdString();
        EXPECT_EQ(text("SELECT value FROM meta WHERE name = 'records'"), text("SELECT count(*) FROM records"))
            << path.toStdString();
        sqlite3_close(db);
        EXPECT_FALSE(QFile::exists(path + "-journal")) << path.toStdString();
    }

    // Both sides of every data set, after checking that every file is whole.
    Sides readSides()
    {
        Sides sides;
        for (int row = 1; row <= DataSetTable::RowCount; ++row) {
            const QString primaryFile = primary + rowOf(row).PrimaryFile;
            const QString secondaryPath = secondaryFile(row);
            expectWholeFile(primaryFile);
            expectWholeFile(secondaryPath);
            PairRecords& pair = sides.at(static_cast<std::size_t>(row));
            pair.primary = readRecords(primaryFile);
            pair.secondary = readRecords(secondaryPath);
        }
        return sides;
    }

    // Every record of before is still on one side at least, as one of the
    // versions it had; every record the finished sync keeps is there in the
    // version the sync keeps; nothing appears that was never there.
    static void expectNothingLost(const Sides& before, const Sides& expected, const Sides& after)
    {
        for (std::size_t row = 1; row <= DataSetTable::RowCount; ++row) {
            const PairRecords& was = before.at(row);
            const PairRecords& now = after.at(row);
            const auto versionsOf = [&was](const std::string& key) {
                std::set<RecordData> versions;
                if (was.primary.count(key))
                    versions.insert(was.primary.at(key));
                if (was.secondary.count(key))
                    versions.insert(was.secondary.at(key));
                return versions;
            };
            for (const auto* side : { &now.primary, &now.secondary })
                for (const auto& [key, data] : *side)
                    EXPECT_TRUE(versionsOf(key).count(data)) << "row " << row << ": record " << key << " is new";
            for (const auto& [key, data] : expected.at(row).primary) {
                const bool kept = (now.primary.count(key) && now.primary.at(key) == data)
                    || (now.secondary.count(key) && now.secondary.at(key) == data);
                EXPECT_TRUE(kept) << "row " << row << ": record " << key << " lost, or its latest version lost";
            }
        }
    }

    // Every last sync is kept under a section that names both files: one
    // with a side missing could be found again by another pair whose
    // identity could not be read, which would then take that date for its own.
    void expectMarksOnlyForIdentifiedPairs() const
    {
        for (const auto& [key, value] : settings.values) {
            const auto& [application, section, name] = key;
            if (name != QStringLiteral("LastSync"))
                continue;
            EXPECT_FALSE(section.startsWith(QLatin1Char('@')) || section.endsWith(QLatin1Char('@')))
                << "a last sync under " << section.toStdString();
        }
    }

    // A pair whose mark moved holds the same records on both sides, and no
    // pair loses the mark it had.
    void expectMarksOnlyForEqualSides(const PairMarks& before, const Sides& after)
    {
        expectMarksOnlyForIdentifiedPairs();
        const PairMarks now = pairMarks();
        for (std::size_t row = 1; row <= DataSetTable::RowCount; ++row) {
            if (before.at(row).lastSync != QStringLiteral("<unset>")) {
                EXPECT_NE(now.at(row).lastSync, QStringLiteral("<unset>"))
                    << "row " << row << ": the pair lost its last sync";
            }
            if (now.at(row) != before.at(row)) {
                EXPECT_EQ(after.at(row).primary, after.at(row).secondary)
                    << "row " << row << ": marked as synchronised with different sides";
            }
        }
    }

    // The two folders, the settings and Corvane's state folder (the pairs'
    // record states, the journal) as they are now, to start each run from
    // (saveTemplate), and back (restoreTemplate). A record state left from
    // another run would describe sides these folders never held.
    void saveTemplate()
    {
        copyFolder(primary, makeDir(QStringLiteral("template/primary")));
        copyFolder(secondary, makeDir(QStringLiteral("template/secondary")));
        copyFolder(corvaneState(), makeDir(QStringLiteral("template/state")));
        savedSettings = settings.values;
    }

    void restoreTemplate()
    {
        for (const QString& folder : { primary, secondary, corvaneState() })
            QDir(folder).removeRecursively();
        copyFolder(path(QStringLiteral("template/primary")), primary);
        copyFolder(path(QStringLiteral("template/secondary")), secondary);
        copyFolder(path(QStringLiteral("template/state")), corvaneState());
        settings.values = savedSettings;
    }

    QString corvaneState() const { return stateHome() + QStringLiteral("/Corvane"); }

    static void copyFolder(const QString& from, const QString& to)
    {
        QDir().mkpath(to);
        const QDir source(from);
        for (const QString& name : source.entryList(QDir::Files | QDir::Hidden))
            ASSERT_TRUE(QFile::copy(source.filePath(name), QDir(to).filePath(name))) << name.toStdString();
    }

    QString primary; // folders, with a trailing separator
    QString secondary;
    MemorySettingsStore settings;
    std::map<std::tuple<QString, QString, QString>, QString> savedSettings;
    SecondaryKind secondaryKind = SecondaryKind::LiveFolder;
};

} // namespace corvane::test
