/*
 * End-to-end tests that drive the wizard over real record files in two test folders, through the
 * same calls a person makes: startWizard, then next, analyze, synchronize and finish. Each test
 * writes the files, queues on the scripted interface every message or question the run should
 * show, and then checks the wizard's outcomes, its Details rows, its Summary cells, and the files
 * and settings left behind. runPass makes one full pass first, so that each pair of files has a
 * LastSync; the Smart Delete and mass-deletion tests depend on that stored state. A fresh
 * startWizard stands for a new run of the program, reusing the same settings store and keyring.
 */
#include "RecordEdits.h"
#include "WizardFixture.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

namespace corvane {
namespace {

using test::stampOf;
using test::TestRecord;
using test::writeDatabase;
using Answer = UserInterface::Answer;

// One Details row as display text: the primary cell, the direction word, and the secondary cell.
// The defaulted == lets EXPECT_EQ compare whole vectors of rows.
struct Row {
    std::string primary;
    std::string direction;
    std::string secondary;
    bool operator==(const Row&) const = default;
};
// Google Test calls this to print a Row when an expectation fails, so a mismatch reads like "A4
// ---> ".
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.primary << " " << row.direction << " " << row.secondary;
}

// Turns the wizard's Details rows into Rows, in the order they are shown, so a test can check the
// whole table in one comparison.
std::vector<Row> rowsOf(const Wizard& wizard)
{
    std::vector<Row> rows;
    for (const DetailsRow& row : wizard.details().rows)
        rows.push_back(Row { recordCellText(row, RecordSide::Primary), directionText(row.direction),
            recordCellText(row, RecordSide::Secondary) });
    return rows;
}

// Adds the usual two-folder data and a few helpers to the fixture's real engine, settings and
// keyring.
class WizardFlowTest : public test::WizardFixture {
protected:
    // Two folders of live files that differ the usual ways: one record
    // changed on each side, one new on each side; the other data sets equal.
    void writeDifferingFolders()
    {
        // Appointments go 1 equal, 2 newer in the primary (45001.5 against 45000.5), 3 newer in
        // the secondary, and 4 only in the primary; the secondary also has 5. Analysis should
        // therefore give A2 --->, A3 <---, A4 ---> and A5 <---.
        writeDatabase(primary + "~appt.isd", DataSetKind::Appointments,
            { { "1", stampOf(45000.5) }, { "2", stampOf(45001.5) }, { "3", stampOf(45000.5) },
                { "4", stampOf(45000.5) } });
        writeDatabase(secondary + "~appt.isd", DataSetKind::Appointments,
            { { "1", stampOf(45000.5) }, { "2", stampOf(45000.5) }, { "3", stampOf(45002.5) },
                { "5", stampOf(45000.5) } });
        // To-do items and telephone books are written the same on both sides, so they add only
        // identical records.
        for (const QString& folder : { primary, secondary }) {
            writeDatabase(folder + "~todo.isd", DataSetKind::ToDoItems, { { "10", stampOf(45000.5) } });
            writeDatabase(folder + "~phone.isd", DataSetKind::TelephoneBook, {});
        }
    }

    // Runs the whole pass on a new wizard; answers nothing itself.
    void runPass()
    {
        // ASSERT in a void helper only leaves the helper. A failed step here stops this pass, but
        // the calling test goes on.
        Wizard& w = startWizard();
        ASSERT_EQ(w.next(), NextOutcome::Opened);
        ASSERT_EQ(w.analyze(), AnalyzeOutcome::Recommendations);
        w.synchronize();
        w.finish();
    }

    // Damages a file behind the engine's back.
    static void damage(const QString& path, const char* sql)
    {
        // Writes straight to the file with SQLite and bypasses the record engine, so the engine's
        // own checks must find the damage.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
};

TEST_F(WizardFlowTest, SynchronisesTwoFoldersOfLiveFiles)
{
    // Counts worked from writeDifferingFolders: each side holds 4 appointments and 1 to-do, so 5
    // records. Identical covers A1 and T10, so 2. Expected is 6 on each side, because the primary
    // gains A5 and the secondary gains A4.
    writeDifferingFolders();
    Wizard& w = startWizard();
    ASSERT_EQ(w.next(), NextOutcome::Opened);
    EXPECT_EQ(w.page(), WizardPage::Results);
    EXPECT_EQ(w.actionOnTop(), ActionButton::Analyze);
    EXPECT_FALSE(w.nextEnabled());
    EXPECT_EQ(w.summary().cell(SummaryGrid::TotalCount, 0), QStringLiteral("5"));
    EXPECT_EQ(w.summary().cell(SummaryGrid::TotalCount, 2), QStringLiteral("5"));
    // The location cell echoes the folder text exactly as typed, trailing separator included.
    EXPECT_EQ(w.summary().cell(SummaryGrid::Location, 0), primary); // as typed
    // No LastSync exists yet for these pairs, so Smart Delete cannot be offered.
    EXPECT_FALSE(w.smartDeleteEnabled()); // never synchronised

    ASSERT_EQ(w.analyze(), AnalyzeOutcome::Recommendations);
    EXPECT_EQ(rowsOf(w),
        (std::vector<Row> {
            { "A2", "--->", "A2" }, { "A3", "<---", "A3" }, { "A4", "--->", "" }, { "", "<---", "A5" } }));
    EXPECT_EQ(w.actionOnTop(), ActionButton::Synchronize);
    EXPECT_TRUE(w.tabsVisible());
    EXPECT_EQ(w.summary().cell(SummaryGrid::Identical, 0), QStringLiteral("2"));
    // Expected is the total plus the records copied in: 5 + 1 = 6 on each side.
    EXPECT_EQ(w.summary().cell(SummaryGrid::Expected, 0), QStringLiteral("6"));
    EXPECT_EQ(w.summary().cell(SummaryGrid::Expected, 2), QStringLiteral("6"));
    // Without a conflict the Summary stays in front.
    EXPECT_EQ(w.summary().cell(SummaryGrid::Conflicts, 0), QStringLiteral("0"));
    EXPECT_EQ(w.tab(), ResultTab::Summary);

    // A successful sync turns every direction into "=", and Actual then matches Expected in both
    // columns.
    const SynchronizeOutcome outcome = w.synchronize();
    EXPECT_EQ(outcome.status, SynchronizeOutcome::Status::Synchronized);
    EXPECT_EQ(outcome.failedRows, 0);
    EXPECT_EQ(rowsOf(w),
        (std::vector<Row> { { "A2", "=", "A2" }, { "A3", "=", "A3" }, { "A4", "=", "A4" }, { "A5", "=", "A5" } }));
    EXPECT_EQ(w.summary().cell(SummaryGrid::Actual, 0), w.summary().cell(SummaryGrid::Expected, 0));
    EXPECT_EQ(w.summary().cell(SummaryGrid::Actual, 2), w.summary().cell(SummaryGrid::Expected, 2));
    EXPECT_EQ(w.actionOnTop(), ActionButton::Finish);
    EXPECT_TRUE(w.backEnabled());
    EXPECT_FALSE(w.synchronizeEnabled());
    // Committed when Synchronize returns, while the databases are still open.
    EXPECT_EQ(test::readRecords(secondary + "~appt.isd").size(), 5u);
    w.finish();
    EXPECT_TRUE(w.ended());

    // Both sides hold the same records, byte for byte, and every pair is stamped.
    EXPECT_EQ(test::readRecords(primary + "~appt.isd"), test::readRecords(secondary + "~appt.isd"));
    EXPECT_EQ(test::readRecords(primary + "~appt.isd").size(), 5u);
    // Every data set, including the two that were identical, gets a LastSync that readStamp can
    // parse.
    for (const char* file : { "~appt.isd", "~todo.isd", "~phone.isd" })
        EXPECT_TRUE(readStamp(lastSyncOf(primary + file, secondary + file).toStdString()).has_value()) << file;

    // A second run finds nothing to do.
    ui.expectQuestion(Question::SmartDelete, test::SmartDeleteQuestion, Answer::No, true);
    ui.expectMessage(QStringLiteral("Database's are Identical"));
    Wizard& again = startWizard();
    ASSERT_EQ(again.next(), NextOutcome::Opened);
    EXPECT_TRUE(again.smartDeleteEnabled());
    EXPECT_EQ(again.analyze(), AnalyzeOutcome::Identical);
    EXPECT_EQ(again.actionOnTop(), ActionButton::Finish);
    EXPECT_FALSE(again.synchronizeEnabled());
    EXPECT_TRUE(again.analyzeEnabled());
}

// A LastSync that does not parse as a stamp must act like no LastSync at all: when opening, and
// again when analysing.
TEST_F(WizardFlowTest, ALastSyncThatIsNoDateCountsAsNeverSynchronisedAtEveryStep)
{
    writeDifferingFolders();
    runPass();
    for (const char* file : { "~appt.isd", "~todo.isd", "~phone.isd" })
        ASSERT_TRUE(settings->write(QStringLiteral("Corvane"), sectionOf(primary + file, secondary + file),
            QStringLiteral("LastSync"), QStringLiteral("yesterday")));
    // Record 1 is deleted from the primary only. Smart Delete would delete it on the other side; a
    // plain sync copies it back.
    test::deleteRecords(primary + "~appt.isd", { "1" });

    // Smart Delete is neither offered nor asked about: the record comes back.
    Wizard& w = startWizard();
    // Ticked before next on purpose: next must untick and disable the box, because no pair has a
    // usable LastSync.
    w.setSmartDeleteChecked(true);
    ASSERT_EQ(w.next(), NextOutcome::Opened);
    EXPECT_FALSE(w.smartDeleteEnabled());
    EXPECT_FALSE(w.smartDeleteChecked());
    ASSERT_EQ(w.analyze(), AnalyzeOutcome::Recommendations);
    EXPECT_EQ(rowsOf(w), (std::vector<Row> { { "", "<---", "A1" } }));
}

// Smart Delete tells apart a record deleted since the last sync from one created since then, using
// the LastSync written by runPass.
TEST_F(WizardFlowTest, SmartDeleteDeletesWhatWasDeletedOnOneSideSinceTheLastRun)
{
    writeDifferingFolders();
    runPass();

    // Since the last sync: appointment 1 deleted from the primary, a new
    // to-do item made in the secondary.
    test::deleteRecords(primary + "~appt.isd", { "1" });
    // The new to-do item is stamped a little after the current stamp, so it is newer than the
    // LastSync that runPass stored.
    const double now = readStamp(currentUtcStamp()).value();
    test::putRecord(secondary + "~todo.isd", DataSetKind::ToDoItems, "11", now + 0.01);

    // Answering Yes ticks Smart Delete during analyze. The box is then checked and locked for the
    // rest of the run.
    ui.expectQuestion(Question::SmartDelete, test::SmartDeleteQuestion, Answer::Yes, true);
    Wizard& w = startWizard();
    ASSERT_EQ(w.next(), NextOutcome::Opened);
    EXPECT_TRUE(w.smartDeleteEnabled());
    ASSERT_EQ(w.analyze(), AnalyzeOutcome::Recommendations);
    EXPECT_TRUE(w.smartDeleteChecked());
    EXPECT_FALSE(w.smartDeleteEnabled());
    // A1 is missing only from the primary, so with Smart Delete it is deleted from the secondary,
    // while T11 is still copied across as new.
    EXPECT_EQ(rowsOf(w), (std::vector<Row> { { "", "DELETE", "A1" }, { "", "<---", "T11" } }));
    // The deletion is counted in the secondary's To Be Deleted cell, and the Summary highlights
    // it.
    EXPECT_EQ(w.summary().cell(SummaryGrid::ToBeDeleted, 2), QStringLiteral("1"));
    EXPECT_TRUE(w.summary().deletionsHighlighted);
    w.synchronize();
    w.finish();

    // After the sync, A1 is gone from the secondary and T11 exists in the primary.
    EXPECT_EQ(test::readStamps(secondary + "~appt.isd", DataSetKind::Appointments).count("1"), 0u);
    EXPECT_EQ(test::readStamps(primary + "~todo.isd", DataSetKind::ToDoItems).count("11"), 1u);
    // The deleted record leaves an entry under its id with a "~" prefix in the secondary's
    // dictionary, and the entry carries "|Logged 1".
    const std::string logged = test::readDictionary(secondary + "~appt.isd")["~1"];
    EXPECT_NE(logged.find("|Logged 1"), std::string::npos) << logged;
}

TEST_F(WizardFlowTest, WithoutSmartDeleteADeletedRecordComesBack)
{
    writeDifferingFolders();
    runPass();
    test::deleteRecords(primary + "~appt.isd", { "1" });
    // Answering No leaves Smart Delete unticked. The deleted A1 is then treated as missing on one
    // side and is copied back.
    ui.expectQuestion(Question::SmartDelete, test::SmartDeleteQuestion, Answer::No, true);
    Wizard& w = startWizard();
    ASSERT_EQ(w.next(), NextOutcome::Opened);
    ASSERT_EQ(w.analyze(), AnalyzeOutcome::Recommendations);
    EXPECT_FALSE(w.smartDeleteChecked());
    EXPECT_EQ(rowsOf(w), (std::vector<Row> { { "", "<---", "A1" } }));
}

TEST_F(WizardFlowTest, CancelAtTheSmartDeleteQuestionStopsTheAnalysis)
{
    writeDifferingFolders();
    runPass();
    // Cancel at the question must abort the whole analysis and put the page back as it was before
    // Analyze.
    ui.expectQuestion(Question::SmartDelete, test::SmartDeleteQuestion, Answer::Cancel, true);
    Wizard& w = startWizard();
    ASSERT_EQ(w.next(), NextOutcome::Opened);
    EXPECT_EQ(w.analyze(), AnalyzeOutcome::Cancelled);
    EXPECT_TRUE(w.analyzeEnabled());
    EXPECT_EQ(w.actionOnTop(), ActionButton::Analyze);
    EXPECT_FALSE(w.tabsVisible());
    EXPECT_TRUE(w.details().rows.empty());
    // Asked again by the next Analyze.
    ui.expectQuestion(Question::SmartDelete, test::SmartDeleteQuestion, Answer::No, true);
    ui.expectMessage(QStringLiteral("Database's are Identical"));
    EXPECT_EQ(w.analyze(), AnalyzeOutcome::Identical);
}

TEST_F(WizardFlowTest, TheUnattendedPassEndsWithoutSynchronisingWhenTheQuestionIsCancelled)
{
    writeDifferingFolders();
    runPass();
    // A record only in the primary phone book, which a sync would copy.
    test::putRecord(primary + "~phone.isd", DataSetKind::TelephoneBook, "77", readStamp(currentUtcStamp()).value() + 1);
    const auto before = test::readRecords(secondary + "~phone.isd");
    ui.expectQuestion(Question::SmartDelete, test::SmartDeleteQuestion, Answer::Cancel, true);
    Wizard& w = startWizard();
    // The unattended pass meets the same Smart Delete question. Cancel ends the run and also
    // leaves auto-run mode.
    w.runUnattended();
    EXPECT_TRUE(w.ended());
    EXPECT_FALSE(w.autoRunMode());
    EXPECT_EQ(test::readRecords(secondary + "~phone.isd"), before);
}

TEST_F(WizardFlowTest, TheUnattendedPassOnIdenticalDataEndsAtOnceWithoutAMessage)
{
    // All three data sets are the same on both sides, so the unattended pass has nothing to
    // synchronise.
    for (const QString& folder : { primary, secondary }) {
        writeDatabase(folder + "~appt.isd", DataSetKind::Appointments, { { "1", stampOf(45000.5) } });
        writeDatabase(folder + "~todo.isd", DataSetKind::ToDoItems, {});
        writeDatabase(folder + "~phone.isd", DataSetKind::TelephoneBook, {});
    }
    Wizard& w = startWizard();
    w.runUnattended();
    EXPECT_TRUE(w.ended());
    // Unattended, the identical message is not shown. The busy indicator must have been switched
    // on and off again.
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_TRUE(ui.busyCalls() >= 2 && !ui.busy());
    // Even a run that does nothing still stores the primary folder as the last one used.
    EXPECT_EQ(settingOf(QStringLiteral("Recent File List"), QStringLiteral("LastUsedSource")), primary);
}

TEST_F(WizardFlowTest, TheUnattendedPassStopsWhenNextFails)
{
    // Only the secondary folder has a file, so next fails on the primary folder. The pass must
    // stop before any scanning progress is reported.
    writeDatabase(secondary + "~appt.isd", DataSetKind::Appointments, { { "1", stampOf(45000.5) } });
    ui.expectMessage(QStringLiteral("There are no data files located in the Primary Folder location."));
    Wizard& w = startWizard();
    w.runUnattended();
    EXPECT_TRUE(w.ended());
    for (const auto& call : ui.progress())
        EXPECT_FALSE(call.caption.startsWith(QStringLiteral("Scanning"))) << call.caption.toStdString();
}

TEST_F(WizardFlowTest, AMissingSecondaryDataSetIsGreyedAndTheOthersGoOn)
{
    writeDifferingFolders();
    // Removing both the .isd and the .ism file leaves the secondary with neither the live to-do
    // file nor its backup.
    QFile::remove(secondary + "~todo.isd");
    QFile::remove(secondary + "~todo.ism");
    // The secondary folder has neither the live file nor a backup of the to-do items.
    ui.expectMessage(QStringLiteral("There are no ToDo Items in the specified Secondary Folder."));
    const auto before = test::readRecords(secondary + "~appt.isd");
    Wizard& w = startWizard();
    w.runUnattended();
    // The other data sets were still synchronised: only the failed one is left out.
    EXPECT_EQ(test::readRecords(secondary + "~appt.isd"), test::readRecords(primary + "~appt.isd"));
    EXPECT_NE(test::readRecords(secondary + "~appt.isd"), before);
    // The failed data set is still stored as selected ("1") in the recent-file settings.
    EXPECT_EQ(settingOf(QStringLiteral("Recent File List"), QStringLiteral("ToDo Items")), QStringLiteral("1"));
}

TEST_F(WizardFlowTest, AFileThatCannotBeOpenedLeavesItsDataSetOutAndTheOthersGoOn)
{
    writeDifferingFolders();
    // Removing only the primary's to-do file makes the open fail. Data set 2, the to-do items, is
    // greyed, and its secondary file, which did open, is closed again.
    QFile::remove(primary + "~todo.isd");
    ui.expectMessage(QStringLiteral("Unable to locate or open database!\n") + primary
        + "~todo.isd\nThe file does not exist.\nThe ToDo Items are left out of this run.");
    Wizard& w = startWizard();
    EXPECT_EQ(w.next(), NextOutcome::Opened);
    EXPECT_EQ(w.dataSetCheck(2), CheckState::Greyed);
    // A handle of 0 in the data-set table marks a file that is not open.
    EXPECT_EQ(w.dataSetTable().row(2).SecondaryHandle, 0); // its other side is closed again
    ASSERT_EQ(w.leftOutDataSets().size(), 1u);
    EXPECT_EQ(w.leftOutDataSets().front().reason, LeftOutReason::DatabaseNotOpened);
    // The left-out entry's detail begins with the failing path, followed by ": " and the reason.
    EXPECT_TRUE(w.leftOutDataSets().front().detail.startsWith(primary + "~todo.isd: "))
        << w.leftOutDataSets().front().detail.toStdString();
    w.back();

    // The open failure's message must have been used up before the unattended pass. That pass
    // queues no new message and must skip the greyed data set without asking again.
    ui.verifyScriptDone();
    w.runUnattended(); // the greyed data set stays out
    EXPECT_TRUE(w.ended());
    EXPECT_EQ(test::readRecords(secondary + "~appt.isd"), test::readRecords(primary + "~appt.isd"));
}

// One way of typing the same folder twice; name becomes the test name through the generator below.
struct SameLocationCase {
    const char* name;
    QString primary; // relative to the test's folder, or absolute when starting with "/"
    QString secondary;
};

// Runs the same-location check once for each SameLocationCase.
class SameLocation : public WizardFlowTest, public ::testing::WithParamInterface<SameLocationCase> { };

// The two folder texts are compared as places, not as strings, and the check runs before any file
// is opened.
TEST_P(SameLocation, IsRejectedBeforeAnythingIsOpened)
{
    writeDifferingFolders();
    ui.expectMessage(QStringLiteral("The Primary Folder and the Secondary Folder MUST be different from one another!"));
    Wizard& w = startWizard();
    // Empty text stays empty; any other text is made into a path inside the test's folder.
    const auto place = [&](const QString& text) { return text.isEmpty() ? text : path(text); };
    w.setSourceText(place(GetParam().primary));
    w.setDestText(place(GetParam().secondary));
    // The page stays on Selection with NEXT still enabled, and the appointments row has no open
    // handle.
    EXPECT_EQ(w.next(), NextOutcome::SameLocations);
    EXPECT_TRUE(w.nextEnabled());
    EXPECT_EQ(w.page(), WizardPage::Selection);
    EXPECT_EQ(w.dataSetTable().row(1).PrimaryHandle, 0);
}

// Covers both fields empty, a trailing separator, a ".." step, and a "./" with a doubled
// separator. Each must resolve to the same folder.
INSTANTIATE_TEST_SUITE_P(Cases, SameLocation,
    ::testing::Values(SameLocationCase { "BothEmpty", QString(), QString() },
        SameLocationCase { "TrailingSeparator", QStringLiteral("primary"), QStringLiteral("primary/") },
        SameLocationCase { "DotDot", QStringLiteral("primary"), QStringLiteral("secondary/../primary") },
        SameLocationCase { "DoubledSeparator", QStringLiteral("primary/"), QStringLiteral("./primary//") }),
    [](const ::testing::TestParamInfo<SameLocationCase>& info) { return std::string(info.param.name); });

// Folders are compared as this file system compares them: two folders whose
// names differ only in letter case are two places, and each is shown as typed.
TEST_F(WizardFlowTest, FoldersDifferingOnlyInLetterCaseAreTwoPlaces)
{
    // The secondary files are copied into "PRIMARY", so the pair only differs from the primary
    // folder by letter case.
    writeDifferingFolders();
    const QString upper = makeDir(QStringLiteral("PRIMARY")) + QLatin1Char('/');
    for (const QString& name : QDir(secondary).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(secondary + name, upper + name));
    Wizard& w = startWizard();
    w.setDestText(upper);
    ASSERT_EQ(w.next(), NextOutcome::Opened);
    // Each location cell shows the folder exactly as typed.
    EXPECT_EQ(w.summary().cell(SummaryGrid::Location, 0), primary);
    EXPECT_EQ(w.summary().cell(SummaryGrid::Location, 2), upper);
}

// Back must undo everything next and analyze did: page, buttons, tabs, rows, Summary figures and
// open files.
TEST_F(WizardFlowTest, BackClosesEverythingAndTheNextNextStartsAfresh)
{
    writeDifferingFolders();
    Wizard& w = startWizard();
    ASSERT_EQ(w.next(), NextOutcome::Opened);
    ASSERT_EQ(w.analyze(), AnalyzeOutcome::Recommendations);
    const auto firstRows = rowsOf(w);
    w.back();
    EXPECT_EQ(w.page(), WizardPage::Selection);
    EXPECT_TRUE(w.nextEnabled());
    EXPECT_TRUE(w.analyzeEnabled());
    EXPECT_TRUE(w.synchronizeEnabled());
    EXPECT_FALSE(w.tabsVisible());
    EXPECT_TRUE(w.details().rows.empty());
    // Only the figures are cleared. Column 1 keeps its row label.
    EXPECT_TRUE(w.summary().cell(SummaryGrid::TotalCount, 0).isEmpty());
    EXPECT_EQ(w.summary().cell(SummaryGrid::TotalCount, 1), QStringLiteral("Total Record Count"));

    // The files are closed: another writer can have them now.
    {
        // A second engine can open the primary file read-write, which shows the wizard released
        // it.
        RecordEngine other;
        EngineHandle handle = 0;
        EXPECT_EQ(other.VmxOpen((primary + "~appt.isd").toStdString(), 0, Vmx::OpenReadWrite, handle), Vmx::Ok);
        other.VmxClose(handle);
    }
    // A fresh next and analyze on the same unchanged files give the same rows, and the sync then
    // completes without failed rows.
    ASSERT_EQ(w.next(), NextOutcome::Opened);
    ASSERT_EQ(w.analyze(), AnalyzeOutcome::Recommendations);
    EXPECT_EQ(rowsOf(w), firstRows);
    EXPECT_EQ(w.synchronize().failedRows, 0);
}

TEST_F(WizardFlowTest, ChangedDirectionsAreWhatTheSyncCarriesOut)
{
    writeDifferingFolders();
    Wizard& w = startWizard();
    ASSERT_EQ(w.next(), NextOutcome::Opened);
    ASSERT_EQ(w.analyze(), AnalyzeOutcome::Recommendations);
    // Rows: A2 --->, A3 <---, A4 ---> (primary only), A5 <--- (secondary only).
    const DirectionChoices onlyPrimary = w.directionChoices(3);
    EXPECT_TRUE(onlyPrimary.toSecondary && onlyPrimary.remove && onlyPrimary.ignore && !onlyPrimary.toPrimary);
    // A2 exists on both sides, so removing it is not offered.
    EXPECT_FALSE(w.directionChoices(1).remove);
    // Overrides: A2 is ignored, A3 goes to the secondary against its newer stamp, and A4 is
    // deleted instead of copied.
    w.setDirection(1, Direction::Ignore);
    w.setDirection(2, Direction::ToSecondary);
    w.setDirection(3, Direction::Delete);
    w.synchronize();
    EXPECT_EQ(rowsOf(w),
        (std::vector<Row> {
            { "A2", "Ignore", "A2" }, { "A3", "=", "A3" }, { "A4", "DELETE", "" }, { "A5", "=", "A5" } }));
    const auto primaryStamps = test::readStamps(primary + "~appt.isd", DataSetKind::Appointments);
    const auto secondaryStamps = test::readStamps(secondary + "~appt.isd", DataSetKind::Appointments);
    // The ignored A2 keeps its two different stamps.
    EXPECT_NE(primaryStamps.at("2"), secondaryStamps.at("2")); // ignored
    // A3 took the primary's older 45000.5 stamp, because the chosen direction beats the newer
    // copy.
    EXPECT_EQ(secondaryStamps.at("3"), stampOf(45000.5)); // primary's older copy won
    EXPECT_EQ(primaryStamps.count("4") + secondaryStamps.count("4"), 0u); // deleted
    // Deleting A4 leaves a "~4" entry in the primary's dictionary.
    EXPECT_EQ(test::readDictionary(primary + "~appt.isd").count("~4"), 1u);
}

TEST_F(WizardFlowTest, AFailedCopyLeavesItsPairsLastSyncUnchanged)
{
    writeDifferingFolders();
    Wizard& w = startWizard();
    ASSERT_EQ(w.next(), NextOutcome::Opened);
    ASSERT_EQ(w.analyze(), AnalyzeOutcome::Recommendations);
    // Appointment 4 vanishes from the primary between Analyze and Synchronize.
    ASSERT_EQ(engine->VmxDelete(w.dataSetTable().row(1).PrimaryHandle, "4"), Vmx::Ok);
    const SynchronizeOutcome outcome = w.synchronize();
    EXPECT_EQ(outcome.status, SynchronizeOutcome::Status::Incomplete);
    EXPECT_EQ(outcome.failedRows, 1);
    // The failed row keeps its direction; the next row, A5, still completes. Indexes here count
    // from 0 in the vector.
    EXPECT_EQ(rowsOf(w).at(2), (Row { "A4", "--->", "" }));
    EXPECT_EQ(rowsOf(w).at(3), (Row { "A5", "=", "A5" }));
    w.finish();

    // A pair with any failed row keeps no LastSync, while a pair that copied fully gets one.
    EXPECT_EQ(lastSyncOf(primary + "~appt.isd", secondary + "~appt.isd"), QStringLiteral("<unset>"));
    EXPECT_NE(lastSyncOf(primary + "~todo.isd", secondary + "~todo.isd"), QStringLiteral("<unset>"));
}

TEST_F(WizardFlowTest, ADataSetReadOnlyInPartIsLeftOutOfTheAnalysis)
{
    writeDifferingFolders();
    // The secondary to-do file claims more records than it holds: had its
    // records been taken as all, the primary's would look new.
    damage(secondary + "~todo.isd", "UPDATE meta SET value = 3 WHERE name = 'records'");
    damage(secondary + "~todo.isd", "DELETE FROM records");

    ui.expectMessage(QStringLiteral(
        "The ToDo Items data in the Secondary Folder could not be read completely; it is left out of this analysis."));
    Wizard& w = startWizard();
    ASSERT_EQ(w.next(), NextOutcome::Opened);
    ASSERT_EQ(w.analyze(), AnalyzeOutcome::Recommendations);
    // Analysis goes on without the to-do items: no row may start with "T" on either side.
    EXPECT_TRUE(w.analysisIncomplete());
    for (const Row& row : rowsOf(w))
        EXPECT_TRUE(row.primary.rfind('T', 0) != 0 && row.secondary.rfind('T', 0) != 0) << row.primary;
    w.synchronize();
    w.finish();
    // The left-out pair gets no LastSync, and the primary to-do file keeps its single record.
    EXPECT_EQ(lastSyncOf(primary + "~todo.isd", secondary + "~todo.isd"), QStringLiteral("<unset>"));
    EXPECT_NE(lastSyncOf(primary + "~appt.isd", secondary + "~appt.isd"), QStringLiteral("<unset>"));
    EXPECT_EQ(test::readStamps(primary + "~todo.isd", DataSetKind::ToDoItems).size(), 1u);
}

TEST_F(WizardFlowTest, AGreyedDataSetIsSkippedAndStoredAsTicked)
{
    writeDifferingFolders();
    Wizard& w = startWizard();
    // Greyed appointments and unticked telephone book leave only the to-do items (row 2) to be
    // opened.
    w.setDataSetCheck(1, CheckState::Greyed);
    w.setDataSetCheck(3, CheckState::Unticked);
    ui.expectMessage(QStringLiteral("Database's are Identical"));
    ASSERT_EQ(w.next(), NextOutcome::Opened);
    EXPECT_EQ(w.dataSetTable().row(1).PrimaryHandle, 0);
    EXPECT_NE(w.dataSetTable().row(2).PrimaryHandle, 0);
    EXPECT_EQ(w.dataSetTable().row(3).PrimaryHandle, 0);
    // The only data set opened, the to-do items, is equal on both sides, hence Identical.
    EXPECT_EQ(w.analyze(), AnalyzeOutcome::Identical);
    w.finish();
    // A greyed data set is stored as "1", the same as a ticked one, and an unticked one as "0".
    EXPECT_EQ(settingOf(QStringLiteral("Recent File List"), QStringLiteral("Appointments")), QStringLiteral("1"));
    EXPECT_EQ(settingOf(QStringLiteral("Recent File List"), QStringLiteral("Telephone Book")), QStringLiteral("0"));
}

// A damaged database is named as damaged; its data set is left out and the
// others are opened.
TEST_F(WizardFlowTest, ADamagedDatabaseIsSaidToBeDamagedAndTheOthersGoOn)
{
    // Two kinds of damage: a file cut to half its length, or a file whose first 200 bytes are
    // overwritten. Each gives its own message.
    for (const bool truncated : { true, false }) {
        SCOPED_TRACE(truncated ? "truncated" : "overwritten");
        // Every round starts from empty folders before rewriting the usual files.
        for (const QString& folder : { primary, secondary })
            for (const QString& name : QDir(folder).entryList(QDir::Files))
                QFile::remove(folder + name);
        writeDifferingFolders();
        const QString file = secondary + "~phone.isd";
        QFile damaged(file);
        ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
        if (truncated) {
            ASSERT_TRUE(damaged.resize(damaged.size() / 2));
            // Only the start of the truncation message is fixed; the text after "left out" is not
            // checked.
            ui.expectMessageStarting(QStringLiteral("The database ") + file
                + QStringLiteral(" is damaged or truncated and cannot be opened.\nThe Telephone Book are left out"));
        } else {
            ASSERT_TRUE(damaged.write(QByteArray(200, 'x')) == 200);
            ui.expectMessage(QStringLiteral("Unable to locate or open database!\n") + file
                + QStringLiteral("\nThe file is damaged or is not a Corvane database.\nThe Telephone Book are left out "
                                 "of this run."));
        }
        damaged.close();
        Wizard& w = startWizard();
        EXPECT_EQ(w.next(), NextOutcome::Opened);
        // Rows 1 and 2 open normally; only the damaged telephone book (row 3) is greyed.
        EXPECT_EQ(w.dataSetCheck(1), CheckState::Ticked);
        EXPECT_EQ(w.dataSetCheck(2), CheckState::Ticked);
        EXPECT_EQ(w.dataSetCheck(3), CheckState::Greyed);
        ui.verifyScriptDone();
        w.finish();
        // Drops this round's wizard before the next round deletes the files.
        wizard.reset();
    }
}

// Folders that are not there are named as such; a secondary folder once.
TEST_F(WizardFlowTest, AMissingFolderIsNamedOnce)
{
    writeDifferingFolders();
    Wizard& w = startWizard();
    // A primary folder that does not exist reports NoPrimaryData, with its own message.
    w.setSourceText(primary + "gone/");
    ui.expectMessage(QStringLiteral("The Primary Folder %1gone/ does not exist.").arg(primary));
    EXPECT_EQ(w.next(), NextOutcome::NoPrimaryData);
    ui.verifyScriptDone();

    w.setSourceText(primary);
    w.setDestText(secondary + "gone/");
    ui.expectMessage(QStringLiteral("The Secondary Folder %1gone/ does not exist.\nNothing was opened; check the "
                                    "folder, then click NEXT again.")
                         .arg(secondary));
    // A missing secondary folder is reported once, and nothing is opened. The ticks and the NEXT
    // button are left so the person can retry.
    EXPECT_EQ(w.next(), NextOutcome::NoSecondaryFolder);
    ui.verifyScriptDone();
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(w.dataSetCheck(row), CheckState::Ticked);
    EXPECT_TRUE(w.nextEnabled());
}

TEST_F(WizardFlowTest, NothingTickedAsksForASelection)
{
    writeDifferingFolders();
    Wizard& w = startWizard();
    // Untick all three data sets so next has nothing to open.
    for (int row = 1; row <= 3; ++row)
        w.setDataSetCheck(row, CheckState::Unticked);
    ui.expectMessage(QStringLiteral(
        "No Data Selections have been made!\nPlease select one or more databases then click NEXT to continue."));
    EXPECT_EQ(w.next(), NextOutcome::NothingSelected);
    EXPECT_TRUE(w.nextEnabled());
}

TEST_F(WizardFlowTest, TheTemporaryFolderIsPrivateToTheRunAndGoneAfterIt)
{
    Wizard& w = startWizard();
    // tempPath is made by startUp, inside the test's temp folder.
    const QString temp = w.tempPath();
    ASSERT_FALSE(temp.isEmpty());
    EXPECT_TRUE(temp.startsWith(tempDir() + QLatin1Char('/'))) << temp.toStdString();
    const QFileInfo info(temp);
    EXPECT_TRUE(info.isDir());
    // Neither the group nor others may read, write or enter the folder.
    EXPECT_EQ(info.permissions()
            & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                | QFileDevice::WriteOther | QFileDevice::ExeOther),
        QFileDevice::Permissions());
    // Another run at the same time gets a folder of its own.
    RecordEngine otherEngine;
    test::ScriptedUserInterface otherUi;
    // A second wizard started on the same settings and keyring at the same time must get a
    // different temp folder.
    Wizard other(otherEngine, *settings, vault, otherUi);
    other.startUp({});
    EXPECT_NE(other.tempPath(), temp);
    other.exit();

    // exit removes the folder and clears tempPath.
    w.exit();
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_TRUE(w.tempPath().isEmpty());
}

} // namespace
} // namespace corvane

namespace corvane {
namespace {

TEST_F(WizardFlowTest, TheHoverSummaryDescribesTheRecordInACell)
{
    // The C locale fixes the month name, so "2001-03-05" is shown as "05-Mar-01".
    qputenv("LC_ALL", "C");
    // Fields are given by number. Text that is not a date, such as "next Tuesday", must be shown
    // as written.
    writeDatabase(primary + "~appt.isd", DataSetKind::Appointments,
        { { "1", stampOf(45000.5), { { 1, "2001-03-05" }, { 7, "Dentist, bring the card" } } },
            { "2", stampOf(45000.5), { { 1, "next Tuesday" }, { 7, "Lunch" } } } });
    writeDatabase(secondary + "~appt.isd", DataSetKind::Appointments, {});
    writeDatabase(primary + "~todo.isd", DataSetKind::ToDoItems, {});
    writeDatabase(
        secondary + "~todo.isd", DataSetKind::ToDoItems, { { "7", stampOf(45000.5), { { 10, "Call the bank" } } } });
    writeDatabase(primary + "~phone.isd", DataSetKind::TelephoneBook,
        { { "9", stampOf(45000.5), { { 1, "Anna" }, { 2, "Berg" }, { 6, "Dr." } } } });
    writeDatabase(secondary + "~phone.isd", DataSetKind::TelephoneBook, {});
    Wizard& w = startWizard();
    ASSERT_EQ(w.next(), NextOutcome::Opened);
    ASSERT_EQ(w.analyze(), AnalyzeOutcome::Recommendations);
    // The four rows are A1, A2, P9 and T7, in that order; recordSummary uses this row numbering
    // from 1.
    ASSERT_EQ(rowsOf(w),
        (std::vector<Row> { { "A1", "--->", "" }, { "A2", "--->", "" }, { "P9", "--->", "" }, { "", "<---", "T7" } }));
    // Column 0 is the primary cell, 1 the direction, 2 the secondary.
    EXPECT_EQ(w.recordSummary(1, 0), QStringLiteral("05-Mar-01 Dentist, bring the card"));
    EXPECT_EQ(w.recordSummary(2, 0), QStringLiteral("next Tuesday Lunch"));
    // Telephone-book fields 6, 1 and 2 are joined in that order with spaces.
    EXPECT_EQ(w.recordSummary(3, 0), QStringLiteral("Dr. Anna Berg"));
    EXPECT_EQ(w.recordSummary(4, 2), QStringLiteral("Call the bank"));
    EXPECT_EQ(w.recordSummary(1, 1), QString()); // the direction column
    EXPECT_EQ(w.recordSummary(1, 2), QString()); // an empty cell
    // A direction cell, an empty cell, or a row past the end gives an empty string.
    EXPECT_EQ(w.recordSummary(9, 0), QString()); // no such row
    qunsetenv("LC_ALL");
}

TEST_F(WizardFlowTest, AnInteractiveRunAsksWithTheCountsBeforeDeletingMostOfADataSet)
{
    // 13 appointments in the primary, while the secondary has only the 13th.
    std::vector<TestRecord> records;
    for (int i = 1; i <= 13; ++i)
        records.push_back({ std::to_string(i), stampOf(45000.5) });
    writeDatabase(primary + "~appt.isd", DataSetKind::Appointments, records);
    writeDatabase(secondary + "~appt.isd", DataSetKind::Appointments, { records.back() });
    {
        // The first run copies records 1 to 12 to the secondary, giving 13 on each side and a
        // LastSync for the appointments.
        Wizard& w = startWizard();
        w.setDataSetCheck(2, CheckState::Unticked);
        w.setDataSetCheck(3, CheckState::Unticked);
        ASSERT_EQ(w.next(), NextOutcome::Opened);
        ASSERT_EQ(w.analyze(), AnalyzeOutcome::Recommendations);
        ASSERT_EQ(w.synchronize().status, SynchronizeOutcome::Status::Synchronized);
        w.finish();
    }
    // Twelve of them deleted in the primary since: Smart Delete would delete them all.
    test::deleteRecords(primary + "~appt.isd", { "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12" });
    const QString question
        = QStringLiteral("This run would delete 12 of the 13 Appointments records in the Secondary Folder.\n"
                         "Do you want to go on and synchronise?");
    // No is tried first, so the records survive and the Yes round meets the same 12 planned
    // deletions.
    for (const auto answer : { UserInterface::Answer::No, UserInterface::Answer::Yes }) {
        Wizard& w = startWizard();
        w.setDataSetCheck(2, CheckState::Unticked);
        w.setDataSetCheck(3, CheckState::Unticked);
        // Smart Delete is ticked both before and after next.
        w.setSmartDeleteChecked(true);
        ASSERT_EQ(w.next(), NextOutcome::Opened);
        w.setSmartDeleteChecked(true);
        ASSERT_EQ(w.analyze(), AnalyzeOutcome::Recommendations);
        // The mass-deletion question is asked by synchronize, after analysis, with both counts in
        // its text.
        ui.expectQuestion(Question::MassDeletion, question, answer, false);
        const SynchronizeOutcome outcome = w.synchronize();
        w.finish();
        ui.verifyScriptDone();
        // No stops the sync and leaves all 13 records; Yes carries out the deletions and leaves 1.
        if (answer == UserInterface::Answer::No) {
            EXPECT_EQ(outcome.status, SynchronizeOutcome::Status::Stopped);
            EXPECT_EQ(test::readRecords(secondary + "~appt.isd").size(), 13u);
        } else {
            EXPECT_EQ(outcome.status, SynchronizeOutcome::Status::Synchronized);
            EXPECT_EQ(test::readRecords(secondary + "~appt.isd").size(), 1u);
        }
    }
}

} // namespace
} // namespace corvane
