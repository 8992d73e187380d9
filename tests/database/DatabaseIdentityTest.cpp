/*
 * Checks how a pair of appointment databases gets lasting identities and the settings section that
 * holds its last sync, how deleting a record logs it in that database's dictionary, and how a
 * handle maps to its data set's type letter. Every fixture test starts from SetUp, which writes a
 * primary file with keys 1 and 2 and a secondary file with key 1, opens both through one
 * RecordEngine and puts the handles in table row 1. ReadPairLastSync reads each database's "ID"
 * dictionary entry and joins the two as primary@secondary. The tests expect it to look up LastSync
 * under that name in the settings store.
 */
#include "database/DatabaseIdentity.h"

#include "database/TestRecordFiles.h"
#include "database/TimeStamps.h"
#include "engine/RecordEngine.h"
#include "settings/IniSettingsStore.h"
#include "support/IsolatedTest.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

namespace corvane {
namespace {

using test::TestRecord;

class DatabaseIdentityTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        makeDir(QStringLiteral("p"));
        makeDir(QStringLiteral("s"));
        test::writeDatabase(
            path(QStringLiteral("p/~appt.isd")), DataSetKind::Appointments, { { "1", "45000.5" }, { "2", "45000.5" } });
        test::writeDatabase(path(QStringLiteral("s/~appt.isd")), DataSetKind::Appointments, { { "1", "45000.5" } });
        // ReadPairLastSync gets the handles only through this row, so the tests edit row 1 to
        // change what it sees.
        row().PrimaryHandle = open(path(QStringLiteral("p/~appt.isd")));
        row().SecondaryHandle = open(path(QStringLiteral("s/~appt.isd")));
    }

    EngineHandle open(const QString& file)
    {
        EngineHandle handle = 0;
        // EXPECT rather than ASSERT: a failed open records the failure and still returns 0, the
        // same handle a database that did not open has.
        EXPECT_EQ(engine.VmxOpen(file.toStdString(), 0, Vmx::OpenReadWrite, handle), Vmx::Ok);
        return handle;
    }

    std::string dictionaryEntry(EngineHandle handle, const std::string& name)
    {
        std::string value;
        return engine.VmxReadDict(handle, name, value, Vmx::DictExact) == Vmx::Ok ? value : std::string("<none>");
    }

    DataSetRow& row() { return table.row(1); }

    RecordEngine engine;
    DataSetTable table;
    IniSettingsStore settings;
};

TEST_F(DatabaseIdentityTest, FirstOpeningGivesBothDatabasesLastingIdentitiesAndNoLastSync)
{
    QString section;
    // With true the identities are created and written; no settings entry exists yet, so the last
    // sync reads as "0", never synchronised.
    EXPECT_EQ(ReadPairLastSync(engine, row(), settings, true, section), QStringLiteral("0"));
    const std::string primaryId = dictionaryEntry(row().PrimaryHandle, "ID");
    const std::string secondaryId = dictionaryEntry(row().SecondaryHandle, "ID");
    // An identity is "A" followed by a number from 1 upward with at most ten digits and no leading
    // zero, which covers the 1 to 2,000,000,000 range RandomIdNumber is tested for below.
    const QRegularExpression form(QStringLiteral("^A[1-9][0-9]{0,9}$"));
    EXPECT_TRUE(form.match(QString::fromStdString(primaryId)).hasMatch()) << primaryId;
    EXPECT_TRUE(form.match(QString::fromStdString(secondaryId)).hasMatch()) << secondaryId;
    EXPECT_NE(primaryId, secondaryId);
    EXPECT_EQ(section, QString::fromStdString(primaryId + "@" + secondaryId));

    // A second call must find the stored IDs and not draw new ones, or the section, and with it
    // the stored last sync, would change on every run.
    QString again;
    ReadPairLastSync(engine, row(), settings, true, again);
    EXPECT_EQ(again, section);
}

TEST_F(DatabaseIdentityTest, ADryRunUsesANewIdentityWithoutWritingIt)
{
    QString section;
    // With false the section is still built from fresh identities, but neither dictionary gets an
    // "ID" entry.
    ReadPairLastSync(engine, row(), settings, false, section);
    EXPECT_TRUE(section.startsWith(QLatin1Char('A')));
    EXPECT_EQ(dictionaryEntry(row().PrimaryHandle, "ID"), "<none>");
    EXPECT_EQ(dictionaryEntry(row().SecondaryHandle, "ID"), "<none>");
}

struct LastSyncCase {
    const char* name;
    QString stored;
    QString expected;
};

class StoredLastSync : public DatabaseIdentityTest, public ::testing::WithParamInterface<LastSyncCase> { };

TEST_P(StoredLastSync, IsUsedOnlyWhenItReadsAsAMoment)
{
    // Fixed IDs make the section name known in advance, so the stored value can be placed where
    // ReadPairLastSync looks.
    engine.VmxWriteDict(row().PrimaryHandle, "ID", "A17");
    engine.VmxWriteDict(row().SecondaryHandle, "ID", "A42");
    settings.write(QStringLiteral("Corvane"), QStringLiteral("A17@A42"), QStringLiteral("LastSync"), GetParam().stored);
    QString section;
    EXPECT_EQ(ReadPairLastSync(engine, row(), settings, true, section), GetParam().expected);
    EXPECT_EQ(section, QStringLiteral("A17@A42"));
}

// Only a value that reads as a stamp comes back as it was; "yesterday" and an empty value both
// give "0".
INSTANTIATE_TEST_SUITE_P(Cases, StoredLastSync,
    ::testing::Values(LastSyncCase { "Stamp", QString::fromStdString(test::stampOf(45000.25)),
                          QString::fromStdString(test::stampOf(45000.25)) },
        LastSyncCase { "NotADate", QStringLiteral("yesterday"), QStringLiteral("0") },
        LastSyncCase { "Missing", QString(), QStringLiteral("0") }),
    [](const ::testing::TestParamInfo<LastSyncCase>& info) { return std::string(info.param.name); });

TEST_F(DatabaseIdentityTest, SwappingTheLocationsGivesAnotherSection)
{
    QString section;
    ReadPairLastSync(engine, row(), settings, true, section);
    // The section depends on which database is primary: A17@A42 swapped gives A42@A17, so each
    // direction has its own last sync.
    std::swap(row().PrimaryHandle, row().SecondaryHandle);
    QString swapped;
    ReadPairLastSync(engine, row(), settings, true, swapped);
    EXPECT_NE(section, swapped);
    EXPECT_EQ(
        swapped, section.section(QLatin1Char('@'), 1) + QLatin1Char('@') + section.section(QLatin1Char('@'), 0, 0));
}

TEST_F(DatabaseIdentityTest, ADatabaseThatDidNotOpenGivesAnEmptyIdentity)
{
    // Handle 0 is what a failed open leaves; its identity is empty, so the section ends in a bare
    // '@' and no last sync is found.
    row().SecondaryHandle = 0;
    QString section;
    EXPECT_EQ(ReadPairLastSync(engine, row(), settings, true, section), QStringLiteral("0"));
    EXPECT_TRUE(section.endsWith(QLatin1Char('@')));
}

TEST(RandomIdNumber, StaysInRangeAndDoesNotRepeatForDatabasesMadeTogether)
{
    std::set<std::int32_t> drawn;
    // The ids are drawn in quick succession; up to ten repeats among 1000 random draws are
    // tolerated.
    for (int i = 0; i < 1000; ++i) {
        const std::int32_t id = RandomIdNumber();
        ASSERT_GE(id, 1);
        ASSERT_LE(id, 2'000'000'000);
        drawn.insert(id);
    }
    EXPECT_GT(drawn.size(), 990u);
}

TEST_F(DatabaseIdentityTest, DeletingLogsTheStampAndTheLoggedFieldInThatDatabase)
{
    // Read before deleting so the logged stamp can be compared with a known moment; if the stamp
    // does not parse, value_or(0) keeps the test going and EXPECT_NEAR fails instead.
    const double before = readStamp(currentUtcStamp()).value_or(0);
    ASSERT_EQ(dbDeleteRecord(engine, table, row().PrimaryHandle, "2"), Vmx::Ok);
    std::string key = "2";
    std::string recordKey;
    RecordData data;
    EXPECT_EQ(engine.VmxGet(row().PrimaryHandle, 0, Vmx::GetEqual, key, std::string(), recordKey, data), Vmx::NotFound);
    // The log entry is named "~" plus the deleted key and holds the stamp, a '|' and the logged
    // field, which writeDatabase filled with "Logged 2".
    const std::string entry = dictionaryEntry(row().PrimaryHandle, "~2");
    const auto bar = entry.find('|');
    ASSERT_NE(bar, std::string::npos) << entry;
    EXPECT_EQ(entry.substr(bar + 1), "Logged 2");
    const std::optional<double> when = readStamp(entry.substr(0, bar));
    ASSERT_TRUE(when.has_value());
    EXPECT_NEAR(*when, before, 1.0 / 1440); // within a minute
    // Only the database the record was deleted from gets the entry.
    EXPECT_EQ(dictionaryEntry(row().SecondaryHandle, "~2"), "<none>");
}

TEST_F(DatabaseIdentityTest, ToDoItemsLogTheirTitleField)
{
    // The expectation holds only if field 3 is the to-do layout's logged field: writeDatabase
    // stores "Logged 7" there first and the given fields after it, overwriting it.
    test::writeDatabase(path(QStringLiteral("p/~todo.isd")), DataSetKind::ToDoItems,
        { TestRecord { "7", "45000.5", { { 3, "Buy milk" }, { 10, "Two litres" } } } });
    table.row(2).PrimaryHandle = open(path(QStringLiteral("p/~todo.isd")));
    ASSERT_EQ(dbDeleteRecord(engine, table, table.row(2).PrimaryHandle, "7"), Vmx::Ok);
    const std::string entry = dictionaryEntry(table.row(2).PrimaryHandle, "~7");
    EXPECT_EQ(entry.substr(entry.find('|')), "|Buy milk");
}

TEST_F(DatabaseIdentityTest, AFailedDeletionWritesNoLogEntry)
{
    // Key 99 is in neither file, so the deletion returns NotFound and must leave the dictionary
    // untouched.
    EXPECT_EQ(dbDeleteRecord(engine, table, row().SecondaryHandle, "99"), Vmx::NotFound);
    EXPECT_EQ(dictionaryEntry(row().SecondaryHandle, "~99"), "<none>");
}

TEST_F(DatabaseIdentityTest, HandlesNameTheirDataSetsType)
{
    // The secondary handle belongs to row 1, whose type letter is "A"; a handle that no row holds
    // gives an empty string.
    EXPECT_EQ(GetDataBaseType(table, row().SecondaryHandle), QStringLiteral("A"));
    EXPECT_EQ(GetDataBaseType(table, 9999), QString());
}

} // namespace
} // namespace corvane
