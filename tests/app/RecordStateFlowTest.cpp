// Smart Delete with the record state: which keys both sides held at a pair's
// last sync tells a deletion from a new record, whatever the stamps say.

#include "RecordEdits.h"
#include "WizardFixture.h"

#include "sync/RecordState.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace corvane {
namespace {

using test::stampOf;
using test::writeDatabase;

struct Row {
    std::string primary;
    std::string direction;
    std::string secondary;
    bool operator==(const Row&) const = default;
};
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.primary << " " << row.direction << " " << row.secondary;
}

std::vector<Row> rowsOf(const Wizard& wizard)
{
    std::vector<Row> rows;
    for (const DetailsRow& row : wizard.details().rows)
        rows.push_back(Row { recordCellText(row, RecordSide::Primary), directionText(row.direction),
            recordCellText(row, RecordSide::Secondary) });
    return rows;
}

using test::appointmentKeys;
using test::deleteAppointment;
using test::putAppointment;

class RecordStateFlowTest : public test::WizardFixture {
protected:
    void writeFolder(const QString& folder, const std::vector<test::TestRecord>& appointments)
    {
        writeDatabase(folder + "~appt.isd", DataSetKind::Appointments, appointments);
        writeDatabase(folder + "~todo.isd", DataSetKind::ToDoItems, {});
        writeDatabase(folder + "~phone.isd", DataSetKind::TelephoneBook, {});
    }

    // One run of the program on the two folders: Next, Analyze (with the
    // "Enable Smart Delete" box as given) and, with recommendations,
    // Synchronize.
    std::vector<Row> run(bool smartDelete, bool synchronise = true)
    {
        Wizard& w = startWizard();
        EXPECT_EQ(w.next(), NextOutcome::Opened);
        w.setSmartDeleteChecked(smartDelete);
        const AnalyzeOutcome outcome = w.analyze();
        const std::vector<Row> rows = rowsOf(w);
        if (outcome == AnalyzeOutcome::Recommendations && synchronise) {
            EXPECT_EQ(w.synchronize().status, SynchronizeOutcome::Status::Synchronized);
        }
        w.finish();
        return rows;
    }

    const double old = 45000.5; // a stamp long before any run of these tests
    const double now = readStamp(currentUtcStamp()).value();
};

TEST_F(RecordStateFlowTest, AnIgnoredRecordIsNotTakenForDeletedByTheNextRun)
{
    writeFolder(primary, { { "1", stampOf(old) }, { "2", stampOf(old) } });
    writeFolder(secondary, { { "1", stampOf(old) } });
    Wizard& w = startWizard();
    ASSERT_EQ(w.next(), NextOutcome::Opened);
    ASSERT_EQ(w.analyze(), AnalyzeOutcome::Recommendations);
    ASSERT_EQ(rowsOf(w), (std::vector<Row> { { "A2", "--->", "" } }));
    w.setDirection(1, Direction::Ignore);
    w.synchronize();
    w.finish();

    // Its stamp is older than the pair's last sync, but the secondary never
    // had it: it is copied, not deleted from its only place.
    EXPECT_EQ(run(true, false), (std::vector<Row> { { "A2", "--->", "" } }));
    EXPECT_EQ(appointmentKeys(primary), (std::set<std::string> { "1", "2" }));
}

TEST_F(RecordStateFlowTest, TwoComputersSharingOneSecondaryLoseNoRecord)
{
    const QString home = makeDir(QStringLiteral("home")) + QLatin1Char('/');
    const QString work = primary;
    const QString shared = secondary;
    writeFolder(home, { { "1", stampOf(old) } });
    writeFolder(work, { { "1", stampOf(old) }, { "2", stampOf(old) } });
    writeFolder(shared, { { "1", stampOf(old) } });

    // Work synchronises first; then home, where appointment 9 was entered
    // before work's run, brings it to the shared folder.
    putAppointment(home + "~appt.isd", "9", old + 1, "entered at home");
    EXPECT_EQ(run(false), (std::vector<Row> { { "A2", "--->", "" } }));
    primary = home;
    EXPECT_EQ(run(false), (std::vector<Row> { { "A9", "--->", "" }, { "", "<---", "A2" } }));

    // At work it is older than work's last sync, yet work never had it: new.
    primary = work;
    EXPECT_EQ(run(true), (std::vector<Row> { { "", "<---", "A9" } }));
    primary = home;
    ui.expectMessage(QStringLiteral("Database's are Identical"));
    EXPECT_TRUE(run(true).empty());

    for (const QString& folder : { home, work, shared })
        EXPECT_EQ(appointmentKeys(folder), (std::set<std::string> { "1", "2", "9" })) << folder.toStdString();
}

TEST_F(RecordStateFlowTest, AnEditWinsOverADeletionAndAnUnchangedRecordIsDeleted)
{
    writeFolder(
        primary, { { "1", stampOf(old) }, { "2", stampOf(old) }, { "3", stampOf(old) }, { "4", stampOf(old) } });
    writeFolder(secondary, { { "1", stampOf(old) }, { "2", stampOf(old) }, { "3", stampOf(old) } });
    run(false);

    // Since: 1 and 2 deleted from the secondary, 1 edited in the primary;
    // 3 deleted from the primary; 4 deleted from the secondary and edited
    // in the primary with a stamp still older than the last sync (a clock
    // behind): its contents changed, so it is an edit too.
    putAppointment(primary + "~appt.isd", "1", now + 0.01, "edited");
    deleteAppointment(secondary + "~appt.isd", "1");
    deleteAppointment(secondary + "~appt.isd", "2");
    deleteAppointment(primary + "~appt.isd", "3");
    putAppointment(primary + "~appt.isd", "4", old, "edited behind");
    deleteAppointment(secondary + "~appt.isd", "4");

    EXPECT_EQ(run(true),
        (std::vector<Row> {
            { "A1", "--->", "" }, { "A2", "DELETE", "" }, { "A4", "--->", "" }, { "", "DELETE", "A3" } }));
    EXPECT_EQ(appointmentKeys(primary), (std::set<std::string> { "1", "4" }));
    EXPECT_EQ(appointmentKeys(secondary), (std::set<std::string> { "1", "4" }));
}

TEST_F(RecordStateFlowTest, EditsOnBothSidesAreMarkedAsConflicts)
{
    writeFolder(
        primary, { { "1", stampOf(old) }, { "2", stampOf(old) }, { "3", stampOf(old) }, { "4", stampOf(old) } });
    writeFolder(secondary, { { "1", stampOf(old) }, { "2", stampOf(old) }, { "3", stampOf(old) } });
    run(false);

    putAppointment(primary + "~appt.isd", "1", now + 0.01, "primary's edit");
    putAppointment(secondary + "~appt.isd", "1", now + 0.02, "secondary's edit");
    putAppointment(secondary + "~appt.isd", "2", now + 0.02, "only the secondary's edit");
    putAppointment(primary + "~appt.isd", "3", old, "same stamp, primary");
    putAppointment(secondary + "~appt.isd", "3", old, "same stamp, secondary");

    Wizard& w = startWizard();
    ASSERT_EQ(w.next(), NextOutcome::Opened);
    w.setSmartDeleteChecked(true);
    ASSERT_EQ(w.analyze(), AnalyzeOutcome::Recommendations);
    // The newer side's field wins; a person sees the conflict before Synchronize.
    ASSERT_EQ(
        rowsOf(w), (std::vector<Row> { { "A1", "<---", "A1" }, { "A2", "<---", "A2" }, { "A3", "Ignore", "A3" } }));
    const auto& rows = w.details().rows;
    // Both sides changed the same field (the text): the base cannot merge them.
    EXPECT_EQ(rows[0].conflict, Conflict::SameField);
    EXPECT_EQ(rows[1].conflict, Conflict::None);
    EXPECT_EQ(rows[2].conflict, Conflict::SameField);
    // The Summary counts both conflicts, and the Details come to the front.
    EXPECT_EQ(w.summary().cell(SummaryGrid::Conflicts, 0), QStringLiteral("2"));
    EXPECT_EQ(w.summary().cell(SummaryGrid::Conflicts, 2), QStringLiteral("2"));
    EXPECT_EQ(w.tab(), ResultTab::Details);
    // Equal stamps still count as identical in the Summary.
    EXPECT_EQ(w.summary().cell(SummaryGrid::Identical, 0), QStringLiteral("2"));
    EXPECT_EQ(w.summary().cell(SummaryGrid::MoreRecent, 2), QStringLiteral("2"));
    // The hover summary of a conflict shows both versions.
    const QString hover = w.recordSummary(1, 0);
    EXPECT_TRUE(hover.contains(QStringLiteral("primary's edit")) && hover.contains(QStringLiteral("secondary's edit")))
        << hover.toStdString();
    EXPECT_TRUE(hover.contains(QString::fromLatin1(conflictText(Conflict::SameField)))) << hover.toStdString();
}

// Without a state nothing tells another computer's new record from one
// deleted here: it is copied, and the run says what it kept.
TEST_F(RecordStateFlowTest, WithoutAStateNothingIsDeletedAndTheRunSaysWhatItKept)
{
    writeFolder(primary, { { "1", stampOf(old) }, { "2", stampOf(old) } });
    writeFolder(secondary, { { "1", stampOf(old) } });
    run(false);
    // The state file lost (or a pair last synchronised by a version that
    // kept none): only the pair's LastSync is left.
    wizard.reset();
    for (const char* suffix : { "", "-wal", "-shm" })
        QFile::remove(recordStateFile() + QLatin1String(suffix));

    putAppointment(primary + "~appt.isd", "5", old, "new, older than the last sync");
    const QString kept = QStringLiteral(
        "There is no record of the last synchronization of the Appointments data. Nothing is deleted in it this "
        "time: 1 record(s) found on one side only that would have been taken as deleted on the other side are "
        "copied back instead.");
    ui.expectMessage(QStringLiteral("Corvane's record of the last synchronization was not found (%1).\n"
                                    "Until a pair is synchronised again, Smart Delete deletes nothing in it: "
                                    "records found on one side only are copied to the other.")
                         .arg(recordStateFile()));
    ui.expectMessage(kept);
    Wizard& w = startWizard();
    ASSERT_EQ(w.next(), NextOutcome::Opened);
    w.setSmartDeleteChecked(true);
    ASSERT_EQ(w.analyze(), AnalyzeOutcome::Recommendations);
    EXPECT_EQ(rowsOf(w), (std::vector<Row> { { "A5", "--->", "" } }));
    // The file's trouble is told once a run; what an analysis kept, at each.
    ui.expectMessage(kept);
    ASSERT_EQ(w.analyze(), AnalyzeOutcome::Recommendations);
    ui.verifyScriptDone();
    w.finish();
    EXPECT_EQ(appointmentKeys(primary), (std::set<std::string> { "1", "2", "5" }));
}

// A damaged state file, and another program's SQLite file in its place, are
// set aside as they are, told once, and the run goes on as without a state.
TEST_F(RecordStateFlowTest, ADamagedOrForeignStateIsSetAsideAndANewOneStarted)
{
    struct Case {
        const char* name;
        std::function<void(const QString& file)> replace;
    };
    const Case cases[] = {
        { "damaged",
            [](const QString& file) {
                QFile damaged(file);
                ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
                damaged.write("this is no database, but somebody's bytes");
            } },
        { "a Telephone Book database",
            [](const QString& file) {
                ASSERT_TRUE(QFile::remove(file));
                writeDatabase(file, DataSetKind::TelephoneBook, { { "7", stampOf(45000.5) } });
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& folder : { primary, secondary })
            for (const QString& name : QDir(folder).entryList(QDir::Files))
                QFile::remove(folder + name);
        const QString file = recordStateFile();
        for (const char* suffix : { "", "-wal", "-shm", ".damaged", ".damaged-wal", ".damaged-shm" })
            QFile::remove(file + QLatin1String(suffix));
        writeFolder(primary, { { "1", stampOf(old) }, { "2", stampOf(old) } });
        writeFolder(secondary, { { "1", stampOf(old) } });
        run(false);
        wizard.reset(); // no run has the file open, as when it is replaced on disk
        QFile::remove(file + QStringLiteral("-wal"));
        QFile::remove(file + QStringLiteral("-shm"));
        c.replace(file);
        QFile original(file);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();
        original.close();

        putAppointment(primary + "~appt.isd", "5", old, "new, older than the last sync");
        ui.expectMessageStarting(
            QStringLiteral("Corvane's record of the last synchronization was damaged; it was set aside as %1 and a "
                           "new one was started.\n")
                .arg(file + QStringLiteral(".damaged")));
        ui.expectMessageStarting(
            QStringLiteral("There is no record of the last synchronization of the Appointments data."));
        // As without a state: copied, not deleted.
        EXPECT_EQ(run(true, false), (std::vector<Row> { { "A5", "--->", "" } }));
        ui.verifyScriptDone();

        QFile setAside(file + QStringLiteral(".damaged"));
        ASSERT_TRUE(setAside.open(QIODevice::ReadOnly));
        EXPECT_EQ(setAside.readAll(), before);
        RecordStateStore fresh(file);
        EXPECT_EQ(fresh.opened(), RecordStateStore::Opened::Existing);
        EXPECT_EQ(
            QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    }
}

// A sync commits its moment with the pair's state and only then writes the
// settings' LastSync, without a flush: a power cut in between may leave the
// settings file as it was before the run, or (on some file systems) empty.
// The pair is still known as synchronised by the state, and a record
// deleted on one side since is deleted on the other. Only the "0" an undo
// writes where it cannot change the state keeps the pair as never
// synchronised, so that nothing is deleted on the state's word.
struct LostSettingsCase {
    const char* name;
    enum class Settings { AsBeforeTheRun, Empty, Gone, ClearedByAnUndo } settings;
    const char* direction; // of the record deleted from the secondary
};

class LostSettingsWriteTest : public RecordStateFlowTest, public ::testing::WithParamInterface<LostSettingsCase> { };

TEST_P(LostSettingsWriteTest, TheStateTellsThePairWasSynchronised)
{
    writeFolder(primary, { { "1", stampOf(old) }, { "2", stampOf(old) }, { "3", stampOf(old) } });
    writeFolder(secondary, { { "1", stampOf(old) }, { "2", stampOf(old) } });
    const QString file = settings->filePath(QStringLiteral("Corvane"));
    // What the settings file held before the run's own writes: the folders.
    Wizard& first = startWizard();
    ASSERT_EQ(first.next(), NextOutcome::Opened);
    QFile before(file);
    const QByteArray settingsBefore = before.open(QIODevice::ReadOnly) ? before.readAll() : QByteArray();
    before.close();
    ASSERT_EQ(first.analyze(), AnalyzeOutcome::Recommendations);
    ASSERT_EQ(first.synchronize().status, SynchronizeOutcome::Status::Synchronized);
    first.finish();
    wizard.reset();
    const QString section = sectionOf(primary + "~appt.isd", secondary + "~appt.isd");
    ASSERT_NE(settingOf(section, QStringLiteral("LastSync")), QStringLiteral("<unset>"));

    QFile crashed(file);
    switch (GetParam().settings) {
    case LostSettingsCase::Settings::AsBeforeTheRun:
        ASSERT_TRUE(crashed.open(QIODevice::WriteOnly | QIODevice::Truncate));
        crashed.write(settingsBefore);
        crashed.close();
        break;
    case LostSettingsCase::Settings::Empty:
        ASSERT_TRUE(crashed.open(QIODevice::WriteOnly | QIODevice::Truncate));
        crashed.close();
        break;
    case LostSettingsCase::Settings::Gone:
        ASSERT_TRUE(crashed.remove());
        break;
    case LostSettingsCase::Settings::ClearedByAnUndo:
        ASSERT_TRUE(settings->write(QStringLiteral("Corvane"), section, QStringLiteral("LastSync"), "0"));
        break;
    }

    deleteAppointment(secondary + "~appt.isd", "2");
    EXPECT_EQ(run(true), (std::vector<Row> { { "A2", GetParam().direction, "" } }));
    // The settings file shows the new sync again.
    EXPECT_GT(settingOf(section, QStringLiteral("LastSync")).toDouble(), old);
}

INSTANTIATE_TEST_SUITE_P(Crash, LostSettingsWriteTest,
    ::testing::Values(LostSettingsCase { "AsBeforeTheRun", LostSettingsCase::Settings::AsBeforeTheRun, "DELETE" },
        LostSettingsCase { "Empty", LostSettingsCase::Settings::Empty, "DELETE" },
        LostSettingsCase { "Gone", LostSettingsCase::Settings::Gone, "DELETE" },
        LostSettingsCase { "ClearedByAnUndo", LostSettingsCase::Settings::ClearedByAnUndo, "--->" }),
    [](const ::testing::TestParamInfo<LostSettingsCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvane
