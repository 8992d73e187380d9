#include "ToolRunner.h"

#include "database/DataSetTable.h"
#include "database/DatabaseIdentity.h"
#include "database/RecordDigest.h"
#include "database/TestRecordFiles.h"
#include "database/TimeStamps.h"
#include "engine/RecordEngine.h"
#include "secondary/BackupArchive.h"
#include "secondary/BackupSecondary.h"
#include "settings/IniDocument.h"
#include "settings/IniSettingsStore.h"
#include "support/IsolatedTest.h"
#include "sync/RecordState.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <map>

namespace corvane::test {
namespace {

struct SideRecord {
    std::string stamp;
    std::string shownText; // the field logged on deletion: subject, title, "Last, First"
    RecordData data;
};
using Side = std::map<std::string, SideRecord>;

class DemoCommandTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        ASSERT_TRUE(QFile::exists(corvaneDbPath())) << "build the corvane-db target first";
    }

    static QByteArray bytesOf(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static Side readSide(const QString& file, const DataSetRow& row)
    {
        RecordEngine engine;
        EngineHandle handle = 0;
        EXPECT_EQ(engine.VmxOpen(QFile::encodeName(file).toStdString(), 0, Vmx::OpenReadOnly, handle), Vmx::Ok);
        const auto& layout = layoutOf(static_cast<DataSetKind>(row.TypeCode == 'A' ? 1 : row.TypeCode == 'T' ? 2 : 3));
        Side side;
        std::string key, recordKey;
        RecordData data;
        EXPECT_EQ(engine.VmxBOF(handle, 0), Vmx::Ok);
        EngineResult result = Vmx::Ok;
        while ((result = engine.VmxGet(handle, 0, Vmx::GetNext, key, {}, recordKey, data)) == Vmx::Ok) {
            SideRecord record { {}, {}, data };
            EXPECT_EQ(engine.VmxFetchField(handle, "", data, row.LastModField, "$", record.stamp), Vmx::Ok);
            EXPECT_EQ(engine.VmxFetchField(handle, "", data, layout.deletionLogField, "$", record.shownText), Vmx::Ok);
            side[recordKey] = record;
        }
        EXPECT_EQ(result, Vmx::EndOfRecords);
        return side;
    }

    // The pair's last sync as the wizard reads it, and its settings section.
    static QString lastSyncOf(const QString& dir, const DataSetRow& dataSet, QString& section)
    {
        IniSettingsStore settings;
        RecordEngine engine;
        DataSetRow opened = dataSet;
        for (const auto& [side, handle] :
            { std::pair { "/primary/", &opened.PrimaryHandle }, std::pair { "/secondary/", &opened.SecondaryHandle } })
            EXPECT_EQ(
                engine.VmxOpen(QFile::encodeName(dir + QString::fromLatin1(side) + dataSet.PrimaryFile).toStdString(),
                    0, Vmx::OpenReadOnly, *handle),
                Vmx::Ok);
        const QString lastSync = ReadPairLastSync(engine, opened, settings, false, section);
        engine.VmxClose(opened.PrimaryHandle);
        engine.VmxClose(opened.SecondaryHandle);
        return lastSync;
    }

    static double days(const std::string& stamp)
    {
        const auto value = readStamp(stamp);
        EXPECT_TRUE(value.has_value()) << stamp;
        return value.value_or(0.0);
    }
};

TEST_F(DemoCommandTest, LaysOutBothSidesDifferingAsAfterRealUse)
{
    const auto dir = path(QStringLiteral("demo"));
    const auto run = runCorvaneDb({ QStringLiteral("demo"), dir });
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const double now = days(currentUtcStamp());

    const DataSetTable table;
    for (int row = 1; row <= DataSetTable::RowCount; ++row) {
        const auto& dataSet = table.row(row);
        SCOPED_TRACE(dataSet.Caption.toStdString());
        const auto primary = readSide(dir + QStringLiteral("/primary/") + dataSet.PrimaryFile, dataSet);
        const auto secondary = readSide(dir + QStringLiteral("/secondary/") + dataSet.PrimaryFile, dataSet);
        EXPECT_GE(primary.size(), 200u);
        EXPECT_GE(secondary.size(), 200u);

        int newerOnPrimary = 0, newerOnSecondary = 0, onlyPrimary = 0, onlyOldOnSecondary = 0;
        double oldestNew = now;
        for (const auto& [key, record] : primary) {
            EXPECT_FALSE(record.shownText.empty()) << key;
            EXPECT_LT(days(record.stamp), now) << key << ": stamps lie in the past";
            EXPECT_GT(days(record.stamp), now - 150) << key << ": ... of the last few months";
            const auto other = secondary.find(key);
            if (other == secondary.end()) {
                ++onlyPrimary;
                continue;
            }
            if (record.data == other->second.data)
                continue;
            newerOnPrimary += days(record.stamp) > days(other->second.stamp);
            newerOnSecondary += days(record.stamp) < days(other->second.stamp);
        }
        for (const auto& [key, record] : secondary)
            if (!primary.count(key))
                oldestNew = std::min(oldestNew, days(record.stamp));
        for (const auto& [key, record] : secondary)
            if (!primary.count(key) && days(record.stamp) < now - 9) // kept here, deleted on the primary
                ++onlyOldOnSecondary;
        EXPECT_GE(newerOnPrimary, 5);
        EXPECT_GE(newerOnSecondary, 5);
        EXPECT_GE(onlyPrimary, 10);
        EXPECT_GE(onlyOldOnSecondary, 1);
        EXPECT_LT(oldestNew, now - 9) << "some secondary-only records are old: deleted on the primary";
    }
}

TEST_F(DemoCommandTest, SyncFilesNameTheFoldersAndBackupsHoldTheSecondary)
{
    const auto dir = path(QStringLiteral("demo"));
    ASSERT_EQ(runCorvaneDb({ QStringLiteral("demo"), dir }).exitCode, 0);
    const auto absolute = QDir(dir).absolutePath();

    const auto sync = IniDocument::parse(bytesOf(dir + QStringLiteral("/demo.sync")));
    const QString section = QStringLiteral("Corvane");
    EXPECT_EQ(sync.value(section, QStringLiteral("Primary Folder")), absolute + QStringLiteral("/primary/"));
    EXPECT_EQ(sync.value(section, QStringLiteral("Secondary Folder")), absolute + QStringLiteral("/secondary/"));
    for (const auto* caption : { "Appointments", "ToDo Items", "Telephone Book" })
        EXPECT_EQ(sync.value(section, QString::fromLatin1(caption)), QStringLiteral("1")) << caption;
    const auto backupSync = IniDocument::parse(bytesOf(dir + QStringLiteral("/demo-backup.sync")));
    EXPECT_EQ(backupSync.value(section, QStringLiteral("Secondary Folder")), absolute + QStringLiteral("/backup/"));

    const DataSetTable table;
    for (int row = 1; row <= DataSetTable::RowCount; ++row) {
        const auto& dataSet = table.row(row);
        const auto unpacked = makeDir(QStringLiteral("unpacked"));
        const QStringList names { dataSet.PrimaryFile, companionFileName(dataSet.PrimaryFile) };
        QString error;
        ASSERT_TRUE(
            BackupArchive::unpack(dir + QStringLiteral("/backup/") + dataSet.BackupFile, unpacked, names, &error))
            << error.toStdString();
        for (const auto& name : names)
            EXPECT_EQ(bytesOf(unpacked + QLatin1Char('/') + name), bytesOf(dir + QStringLiteral("/secondary/") + name))
                << name.toStdString();
        QDir(unpacked).removeRecursively();
    }
}

// The demo's pairs count as synchronised 8.65 days ago in the settings store
// of the person who made it, so the wizard offers Smart Delete for them.
TEST_F(DemoCommandTest, StoresALastSyncForEachPairInTheUsersSettings)
{
    const auto dir = path(QStringLiteral("demo"));
    ASSERT_EQ(runCorvaneDb({ QStringLiteral("demo"), dir }).exitCode, 0);
    const double now = days(currentUtcStamp());

    const DataSetTable table;
    for (int row = 1; row <= DataSetTable::RowCount; ++row) {
        const auto& dataSet = table.row(row);
        SCOPED_TRACE(dataSet.Caption.toStdString());
        QString pairSection;
        const QString lastSync = lastSyncOf(dir, dataSet, pairSection);
        EXPECT_NEAR(days(lastSync.toStdString()), now - 8.65, 1.0) << pairSection.toStdString();
    }
}

// With the last sync goes the record state: what both sides held then. A
// record the two sides hold alike is in it, a record new on one side is not,
// and a record deleted on one side since is, so Smart Delete tells the two
// apart and a change on both sides counts as a conflict.
TEST_F(DemoCommandTest, StoresWhatBothSidesHeldAtTheLastSync)
{
    const auto dir = path(QStringLiteral("demo"));
    ASSERT_EQ(runCorvaneDb({ QStringLiteral("demo"), dir }).exitCode, 0);
    RecordStateStore states(recordStateFile());
    const DataSetTable table;
    for (int row = 1; row <= DataSetTable::RowCount; ++row) {
        const auto& dataSet = table.row(row);
        SCOPED_TRACE(dataSet.Caption.toStdString());
        QString section;
        lastSyncOf(dir, dataSet, section);
        const std::optional<PairState> state = states.load(section);
        ASSERT_TRUE(state.has_value()) << section.toStdString();

        const auto primary = test::readRecords(dir + "/primary/" + dataSet.PrimaryFile);
        const auto secondary = test::readRecords(dir + "/secondary/" + dataSet.PrimaryFile);
        std::size_t alike = 0;
        std::size_t onlyOnOneSide = 0;
        for (const auto& [key, data] : primary) {
            const std::string cell = dataSet.TypeCode + key;
            const auto other = secondary.find(key);
            if (other != secondary.end() && other->second == data) {
                ++alike;
                ASSERT_NE(state->find(cell), nullptr) << cell;
                EXPECT_EQ(state->find(cell)->digest, recordDigest(data)) << cell;
            }
            onlyOnOneSide += other == secondary.end() && state->find(cell) != nullptr ? 1 : 0;
        }
        EXPECT_GT(onlyOnOneSide, 0u) << "deleted on the secondary since";
        EXPECT_GT(state->size(), alike);
        EXPECT_LT(state->size(), primary.size() + secondary.size() - alike) << "new records are not in it";
    }
}

TEST_F(DemoCommandTest, SameSeedGivesTheSameRecords)
{
    const auto first = path(QStringLiteral("first"));
    const auto second = path(QStringLiteral("second"));
    ASSERT_EQ(runCorvaneDb({ QStringLiteral("demo"), first }).exitCode, 0);
    ASSERT_EQ(runCorvaneDb({ QStringLiteral("demo"), second }).exitCode, 0);
    const DataSetTable table;
    for (int row = 1; row <= DataSetTable::RowCount; ++row) {
        const auto& dataSet = table.row(row);
        for (const auto* side : { "/primary/", "/secondary/" }) {
            // Keys and texts do not depend on the day the demo is made; stamps and dates do.
            const auto a = readSide(first + QString::fromLatin1(side) + dataSet.PrimaryFile, dataSet);
            const auto b = readSide(second + QString::fromLatin1(side) + dataSet.PrimaryFile, dataSet);
            ASSERT_EQ(a.size(), b.size());
            for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
                EXPECT_EQ(i->first, j->first);
                EXPECT_EQ(i->second.shownText, j->second.shownText);
            }
        }
    }
}

TEST_F(DemoCommandTest, RefusesAFolderThatHoldsAnything)
{
    const auto dir = makeDir(QStringLiteral("busy"));
    {
        QFile keep(dir + QStringLiteral("/.keep"));
        ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
        keep.write("mine");
    }
    const auto run = runCorvaneDb({ QStringLiteral("demo"), dir });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("is not empty")) << run.err.toStdString();
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({ ".keep" }));
    EXPECT_EQ(bytesOf(dir + QStringLiteral("/.keep")), "mine");

    const auto file = path(QStringLiteral("plain"));
    {
        QFile plain(file);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    const auto onFile = runCorvaneDb({ QStringLiteral("demo"), file });
    EXPECT_EQ(onFile.exitCode, 1);
    EXPECT_TRUE(onFile.err.contains("is a file")) << onFile.err.toStdString();
}

TEST_F(DemoCommandTest, EmptyExistingFolderIsFilled)
{
    const auto dir = makeDir(QStringLiteral("empty"));
    const auto run = runCorvaneDb({ QStringLiteral("demo"), dir });
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/primary/~phone.isd")));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/backup/phone.bak")));
}

} // namespace
} // namespace corvane::test
