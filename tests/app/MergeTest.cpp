// Records changed on both sides since the last sync, merged field by field:
// corvane-cli with real files on a live folder, a backup folder and an SFTP
// server, undo of a merge, a state without base versions, and a person's
// choice per field in the wizard.

#include "RecordEdits.h"
#include "WizardFixture.h"

#include "app/WizardMessages.h"
#include "engine/RecordCodec.h"
#include "secondary/BackupArchive.h"
#include "secondary/BackupSecondary.h"
#include "support/ServerPorts.h"
#include "support/SshServer.h"
#include "sync/RecordState.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace corvane {
namespace {

using test::Fields;
using test::fieldsOf;
using test::stampOf;
using test::with;

const Fields& Base = test::BaseAppointment;
constexpr int StampField = test::AppointmentStampField;

std::string stampOfRecord(const RecordData& data)
{
    std::string stamp;
    engine::RecordCodec::fetch(data, StampField, stamp);
    return stamp;
}

enum class SecondaryKind { LiveFolder, BackupFolder, Sftp };

class MergeTest : public test::WizardFixture {
protected:
    struct CliRun {
        int exitCode = -1;
        QJsonObject report;
        std::string output;
    };

    void useSecondary(SecondaryKind kind)
    {
        kind_ = kind;
        if (kind == SecondaryKind::LiveFolder)
            return;
        backups_ = secondary;
        if (kind == SecondaryKind::Sftp) {
            useOwnHome();
            qunsetenv("SSH_AUTH_SOCK");
            const QString served = makeDir(QStringLiteral("server"));
            backups_ = makeDir(QStringLiteral("server/backups")) + QLatin1Char('/');
            ssh_ = std::make_unique<test::SshServer>(served);
            ASSERT_TRUE(ssh_->start()) << ssh_->errorString().toStdString();
            ASSERT_TRUE(ssh_->installClientFiles(homeDir()));
        }
    }

    QString secondaryAddress() const
    {
        return kind_ == SecondaryKind::Sftp ? ssh_->address(QStringLiteral("backups")) : secondary;
    }

    CliRun runCli(const QStringList& extra)
    {
        QProcess process;
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(QStringLiteral(CORVANE_BINARY_DIR "/tools/corvane-cli/corvane-cli"),
            QStringList { QStringLiteral("run"), QStringLiteral("--primary"), primary, QStringLiteral("--secondary"),
                secondaryAddress(), QStringLiteral("--data-sets=appointments"), QStringLiteral("--json") }
                + extra);
        CliRun run;
        EXPECT_TRUE(process.waitForFinished(120'000));
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        const QByteArray out = process.readAllStandardOutput();
        run.report = QJsonDocument::fromJson(out).object();
        run.output = "--- stdout\n" + out.toStdString() + "--- stderr\n" + process.readAllStandardError().toStdString();
        return run;
    }

    // corvane-cli undo last: its exit code.
    static int undoLast()
    {
        QProcess undo;
        undo.setStandardInputFile(QProcess::nullDevice());
        undo.start(QStringLiteral(CORVANE_BINARY_DIR "/tools/corvane-cli/corvane-cli"),
            { QStringLiteral("undo"), QStringLiteral("last") });
        EXPECT_TRUE(undo.waitForFinished(120'000));
        EXPECT_EQ(undo.exitCode(), 0) << undo.readAllStandardError().toStdString();
        return undo.exitStatus() == QProcess::NormalExit ? undo.exitCode() : -1;
    }

    // Both sides hold appointments 1 and 2 with the base fields, after a
    // first sync that copied 2: the pair's state knows both.
    void synchroniseBase()
    {
        writeDatabase(primary + "~appt.isd", { { "1", stampOf(old), Base }, { "2", stampOf(old), Base } });
        writeSecondary({ { "1", stampOf(old), Base } });
        // The wizard opens every data set a folder holds.
        for (const QString& folder : { primary, kind_ == SecondaryKind::LiveFolder ? secondary : QString() }) {
            if (folder.isEmpty())
                continue;
            test::writeDatabase(folder + "~todo.isd", DataSetKind::ToDoItems, {});
            test::writeDatabase(folder + "~phone.isd", DataSetKind::TelephoneBook, {});
        }
        const CliRun first = runCli({ QStringLiteral("--smart-delete=no") });
        ASSERT_EQ(first.exitCode, 0) << first.output;
    }

    static void writeDatabase(const QString& file, const std::vector<test::TestRecord>& records)
    {
        test::writeDatabase(file, DataSetKind::Appointments, records);
    }

    void writeSecondary(const std::vector<test::TestRecord>& records)
    {
        if (kind_ == SecondaryKind::LiveFolder) {
            writeDatabase(secondary + "~appt.isd", records);
            return;
        }
        const QString staging = makeDir(QStringLiteral("staging")) + QLatin1Char('/');
        writeDatabase(staging + "~appt.isd", records);
        ASSERT_TRUE(CompressToBackup(table_.row(1), staging, backups_));
        QDir(staging).removeRecursively();
    }

    // Edits the secondary's appointment where it lives: the live file, or
    // the database inside the backup file.
    void editSecondary(const std::string& key, double stamp, const Fields& fields)
    {
        if (kind_ == SecondaryKind::LiveFolder) {
            test::putAppointmentFields(secondary + "~appt.isd", key, stamp, fields);
            return;
        }
        const QString staging = unpackBackup();
        test::putAppointmentFields(staging + "~appt.isd", key, stamp, fields);
        ASSERT_TRUE(CompressToBackup(table_.row(1), staging, backups_));
        QDir(staging).removeRecursively();
    }

    std::map<std::string, RecordData> secondaryRecords()
    {
        if (kind_ == SecondaryKind::LiveFolder)
            return test::readRecords(secondary + "~appt.isd");
        const QString staging = unpackBackup();
        auto records = test::readRecords(staging + "~appt.isd");
        QDir(staging).removeRecursively();
        return records;
    }

    std::map<std::string, RecordData> primaryRecords() const { return test::readRecords(primary + "~appt.isd"); }

    QString unpackBackup()
    {
        const QString staging = makeDir(QStringLiteral("staging")) + QLatin1Char('/');
        const QString file = table_.row(1).PrimaryFile;
        EXPECT_TRUE(
            BackupArchive::unpack(backups_ + table_.row(1).BackupFile, staging, { file, companionFileName(file) }));
        return staging;
    }

    // The Appointments entry of a --json report.
    static QJsonObject appointments(const QJsonObject& report)
    {
        return report.value(QStringLiteral("dataSets")).toArray().at(0).toObject();
    }

    const double old = 45000.5; // long before any run of these tests
    const double now = readStamp(currentUtcStamp()).value();
    SecondaryKind kind_ = SecondaryKind::LiveFolder;
    QString backups_;
    std::unique_ptr<test::SshServer> ssh_;
    DataSetTable table_;
};

// --- the merge rule, through corvane-cli --------------------------------------

struct MergeCase {
    const char* name;
    Fields primaryChanges; // made to the base in the primary, stamped now + 0.01
    Fields secondaryChanges; // made in the secondary, stamped now + 0.02: the newer
    const char* conflicts; // --conflicts
    const char* listedIn; // "merges", "conflicts", or "" for neither
    const char* direction; // the row's direction in the report
    Fields expected; // both sides' fields afterwards
    std::map<std::string, std::string> changes; // the report's fields: name -> change
};

class MergeRuleTest : public MergeTest, public ::testing::WithParamInterface<MergeCase> { };

TEST_P(MergeRuleTest, BothSidesEndWithTheMergedRecordAndTheReportSaysFieldByField)
{
    const MergeCase& c = GetParam();
    synchroniseBase();
    test::putAppointmentFields(primary + "~appt.isd", "1", now + 0.01, with(Base, c.primaryChanges));
    editSecondary("1", now + 0.02, with(Base, c.secondaryChanges));
    const std::string before = currentUtcStamp();

    const CliRun run = runCli(
        { QStringLiteral("--smart-delete=yes"), QStringLiteral("--conflicts=") + QString::fromLatin1(c.conflicts) });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const QJsonObject set = appointments(run.report);
    for (const char* list : { "merges", "conflicts" }) {
        const QJsonArray rows = set.value(QLatin1String(list)).toArray();
        if (QLatin1String(list) != QLatin1String(c.listedIn)) {
            EXPECT_TRUE(rows.isEmpty()) << list << '\n' << run.output;
            continue;
        }
        ASSERT_EQ(rows.size(), 1) << list << '\n' << run.output;
        const QJsonObject row = rows.at(0).toObject();
        EXPECT_EQ(row.value(QStringLiteral("direction")).toString().toStdString(), c.direction) << run.output;
        std::map<std::string, std::string> changes;
        for (const QJsonValue field : row.value(QStringLiteral("fields")).toArray())
            changes[field[QStringLiteral("name")].toString().toStdString()]
                = field[QStringLiteral("change")].toString().toStdString();
        EXPECT_EQ(changes, c.changes) << run.output;
    }

    const RecordData primaryRecord = primaryRecords().at("1");
    const RecordData secondaryRecord = secondaryRecords().at("1");
    EXPECT_EQ(fieldsOf(primaryRecord), c.expected);
    EXPECT_EQ(fieldsOf(secondaryRecord), c.expected);
    if (std::string(c.direction) == "MERGE") {
        EXPECT_EQ(primaryRecord, secondaryRecord) << "one record, one stamp";
        EXPECT_GE(readStamp(stampOfRecord(primaryRecord)).value(), readStamp(before).value())
            << "stamped with the moment of the sync";
    }
    // The state took what the sync wrote: nothing differs any more.
    if (std::string(c.direction) != "Ignore") {
        const CliRun again = runCli({ QStringLiteral("--smart-delete=yes") });
        EXPECT_EQ(again.report.value(QStringLiteral("outcome")).toString(), QStringLiteral("identical"))
            << again.output;
    }
}

const Fields ConflictOnTheLocationP { { 4, "Room P" }, { 1, "2026-12-02" } };
const Fields ConflictOnTheLocationS { { 4, "Room S" }, { 7, "Notes" } };

INSTANTIATE_TEST_SUITE_P(Cases, MergeRuleTest,
    ::testing::Values(MergeCase { "DifferentFields", { { 1, "2026-12-02" } }, { { 7, "Agenda, slides" } }, "newer",
                          "merges", "MERGE", with(Base, { { 1, "2026-12-02" }, { 7, "Agenda, slides" } }),
                          { { "Date", "primary" }, { "Text", "secondary" } } },
        MergeCase { "AFieldRemovedOnOneSide", { { 4, "" } }, { { 7, "Notes" } }, "newer", "merges", "MERGE",
            with(Base, { { 4, "" }, { 7, "Notes" } }), { { "Location", "primary" }, { "Text", "secondary" } } },
        MergeCase { "TheSameFieldToTheSameValue", { { 4, "Room 2" } }, { { 4, "Room 2" } }, "newer", "", "<---",
            with(Base, { { 4, "Room 2" } }), {} },
        MergeCase { "OneSidesChangesCoverTheOthers", { { 4, "Room 2" }, { 7, "Notes" } }, { { 4, "Room 2" } }, "newer",
            "", "--->", with(Base, { { 4, "Room 2" }, { 7, "Notes" } }), {} },
        MergeCase { "AChangedStampWithNoOtherChange", {}, { { 7, "Notes" } }, "newer", "", "<---",
            with(Base, { { 7, "Notes" } }), {} },
        MergeCase { "AFieldConflictTheNewerSideDecides", ConflictOnTheLocationP, ConflictOnTheLocationS, "newer",
            "conflicts", "MERGE", with(Base, { { 1, "2026-12-02" }, { 4, "Room S" }, { 7, "Notes" } }),
            { { "Date", "primary" }, { "Location", "conflict" }, { "Text", "secondary" } } },
        MergeCase { "AFieldConflictThePrimaryDecides", ConflictOnTheLocationP, ConflictOnTheLocationS, "primary",
            "conflicts", "MERGE", with(Base, { { 1, "2026-12-02" }, { 4, "Room P" }, { 7, "Notes" } }),
            { { "Date", "primary" }, { "Location", "conflict" }, { "Text", "secondary" } } },
        MergeCase { "AFieldConflictTheSecondaryDecides", ConflictOnTheLocationP, ConflictOnTheLocationS, "secondary",
            "conflicts", "MERGE", with(Base, { { 1, "2026-12-02" }, { 4, "Room S" }, { 7, "Notes" } }),
            { { "Date", "primary" }, { "Location", "conflict" }, { "Text", "secondary" } } },
        MergeCase { "AConflictOnlyInOneFieldIsACopyOfTheWinner", { { 4, "Room P" } }, { { 4, "Room S" } }, "primary",
            "conflicts", "--->", with(Base, { { 4, "Room P" } }), { { "Location", "conflict" } } }),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

TEST_F(MergeTest, ASkippedFieldConflictLeavesBothSidesAsTheyAre)
{
    synchroniseBase();
    test::putAppointmentFields(primary + "~appt.isd", "1", now + 0.01, with(Base, ConflictOnTheLocationP));
    editSecondary("1", now + 0.02, with(Base, ConflictOnTheLocationS));
    const CliRun run = runCli({ QStringLiteral("--smart-delete=yes"), QStringLiteral("--conflicts=skip") });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(fieldsOf(primaryRecords().at("1")), with(Base, ConflictOnTheLocationP));
    EXPECT_EQ(fieldsOf(secondaryRecords().at("1")), with(Base, ConflictOnTheLocationS));
    // Asked again next time, still with its base.
    const CliRun again = runCli({ QStringLiteral("--smart-delete=yes"), QStringLiteral("--dry-run") });
    EXPECT_EQ(appointments(again.report).value(QStringLiteral("conflicts")).toArray().size(), 1) << again.output;
}

// --- where the base is not known --------------------------------------------

TEST_F(MergeTest, WithoutABaseVersionAConflictStaysWholeRecordAndTheNewerWins)
{
    synchroniseBase();
    // A state kept by a version that stored no base versions.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(recordStateFile().toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DELETE FROM bases", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    test::putAppointmentFields(primary + "~appt.isd", "1", now + 0.01, with(Base, { { 1, "2026-12-02" } }));
    editSecondary("1", now + 0.02, with(Base, { { 7, "Notes" } }));

    const CliRun run = runCli({ QStringLiteral("--smart-delete=yes") });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const QJsonArray conflicts = appointments(run.report).value(QStringLiteral("conflicts")).toArray();
    ASSERT_EQ(conflicts.size(), 1) << run.output;
    EXPECT_EQ(
        conflicts.at(0)[QStringLiteral("reason")].toString(), QString::fromLatin1(conflictText(Conflict::BothChanged)));
    EXPECT_EQ(conflicts.at(0)[QStringLiteral("direction")].toString(), QStringLiteral("<---"));
    EXPECT_EQ(fieldsOf(primaryRecords().at("1")), with(Base, { { 7, "Notes" } }));
}

// The secondary put back from a copy taken after the first sync; a sync in
// between gave both sides a new mark, so the run no longer trusts the
// secondary's history. A version there stamped after the base is an edit of
// it and is merged; one stamped before it is an older copy, not an edit,
// and the primary's record wins whole. The primary still carries the mark:
// its version is an edit even where it kept the base's stamp.
TEST_F(MergeTest, ASecondaryRestoredFromAnOlderCopyMergesOnlyVersionsStampedAfterTheBase)
{
    const struct {
        const char* name;
        bool restoredEdited; // the restored copy's appointment 1 edited after the base
        bool primaryKeepsStamp; // the primary's edit keeps the base's stamp
        Fields expected;
    } cases[] = {
        { "edited in the restored copy", true, false, with(Base, { { 1, "2026-12-02" }, { 7, "Notes" } }) },
        { "the primary's edit kept its stamp", true, true, with(Base, { { 1, "2026-12-02" }, { 7, "Notes" } }) },
        { "the restored copy's older version", false, false, with(Base, { { 1, "2026-12-02" }, { 4, "Room 2" } }) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& folder : { primary, secondary })
            for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
                ASSERT_TRUE(QFile::remove(folder + name));
        for (const char* suffix : { "", "-wal", "-shm" })
            QFile::remove(recordStateFile() + QLatin1String(suffix));
        synchroniseBase();
        const QString aside = makeDir(QStringLiteral("aside-%1").arg(&c - cases)) + QLatin1Char('/');
        for (const QString& name : QDir(secondary).entryList(QDir::Files | QDir::Hidden))
            ASSERT_TRUE(QFile::copy(secondary + name, aside + name));
        // A second sync: new marks, and for the second case a base newer than
        // the copy's version of appointment 1.
        if (!c.restoredEdited)
            test::putAppointmentFields(primary + "~appt.isd", "1", now, with(Base, { { 4, "Room 2" } }));
        test::putAppointmentFields(primary + "~appt.isd", "3", now, Base);
        ASSERT_EQ(runCli({ QStringLiteral("--smart-delete=yes") }).exitCode, 0);

        for (const QString& name : QDir(aside).entryList(QDir::Files | QDir::Hidden)) {
            QFile::remove(secondary + name);
            ASSERT_TRUE(QFile::copy(aside + name, secondary + name));
        }
        if (c.restoredEdited)
            editSecondary("1", now + 0.02, with(Base, { { 7, "Notes" } }));
        const Fields primaryBefore = fieldsOf(primaryRecords().at("1"));
        test::putAppointmentFields(primary + "~appt.isd", "1", c.primaryKeepsStamp ? old : now + 0.01,
            with(primaryBefore, { { 1, "2026-12-02" } }));

        const CliRun run = runCli({ QStringLiteral("--smart-delete=yes") });
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("does not carry the mark of the pair's last synchronization"), std::string::npos)
            << run.output;
        EXPECT_EQ(fieldsOf(primaryRecords().at("1")), c.expected) << run.output;
        EXPECT_EQ(fieldsOf(secondaryRecords().at("1")), c.expected) << run.output;
        EXPECT_EQ(secondaryRecords().count("3"), 1U) << "copied back, not deleted\n" << run.output;
    }
}

// --- after a sync that could not write every change -------------------------------

// A sync that could write only the primary (the secondary's file held by
// another program) still copied appointment 1 into it: from then on both
// sides held that version, and a later edit of its Text in the primary is
// the Text's only change, whatever the secondary's Location does.
TEST_F(MergeTest, ACopyMadeByASyncThatDidNotFinishIsTheBaseOfLaterEdits)
{
    synchroniseBase();
    const Fields copied = with(Base, { { 7, "Agenda, revised" } });
    editSecondary("1", now + 0.01, copied);
    test::putAppointmentFields(primary + "~appt.isd", "2", now + 0.01, with(Base, { { 5, "Moved" } }));
    {
        const int fd = ::open((secondary + "~appt.ism").toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        const CliRun halfway = runCli({ QStringLiteral("--smart-delete=yes") });
        ::close(fd);
        ASSERT_EQ(halfway.exitCode, 1) << halfway.output;
        ASSERT_EQ(fieldsOf(primaryRecords().at("1")), copied) << halfway.output;
    }

    test::putAppointmentFields(primary + "~appt.isd", "1", now + 0.02, with(copied, { { 7, "Agenda, final" } }));
    editSecondary("1", now + 0.03, with(copied, { { 4, "Room 2" } }));
    const CliRun run = runCli({ QStringLiteral("--smart-delete=yes") });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Fields expected = with(Base, { { 4, "Room 2" }, { 7, "Agenda, final" } });
    EXPECT_EQ(fieldsOf(primaryRecords().at("1")), expected) << run.output;
    EXPECT_EQ(fieldsOf(secondaryRecords().at("1")), expected) << run.output;
    EXPECT_EQ(appointments(run.report).value(QStringLiteral("merges")).toArray().size(), 1) << run.output;
}

// --- undo ------------------------------------------------------------------------

TEST_F(MergeTest, UndoOfAMergePutsBackBothSidesVersions)
{
    synchroniseBase();
    const Fields primaryEdit = with(Base, { { 1, "2026-12-02" } });
    const Fields secondaryEdit = with(Base, { { 7, "Notes" } });
    test::putAppointmentFields(primary + "~appt.isd", "1", now + 0.01, primaryEdit);
    editSecondary("1", now + 0.02, secondaryEdit);
    const RecordData primaryBefore = primaryRecords().at("1");
    const RecordData secondaryBefore = secondaryRecords().at("1");
    ASSERT_EQ(runCli({ QStringLiteral("--smart-delete=yes") }).exitCode, 0);
    ASSERT_EQ(fieldsOf(primaryRecords().at("1")), with(Base, { { 1, "2026-12-02" }, { 7, "Notes" } }));

    ASSERT_EQ(undoLast(), 0);
    EXPECT_EQ(primaryRecords().at("1"), primaryBefore);
    EXPECT_EQ(secondaryRecords().at("1"), secondaryBefore);

    // The undo gave the record its state from before the merge back: the
    // two edits still merge, neither is copied whole over the other.
    const CliRun again = runCli({ QStringLiteral("--smart-delete=yes") });
    ASSERT_EQ(again.exitCode, 0) << again.output;
    const Fields both = with(Base, { { 1, "2026-12-02" }, { 7, "Notes" } });
    EXPECT_EQ(fieldsOf(primaryRecords().at("1")), both) << again.output;
    EXPECT_EQ(fieldsOf(secondaryRecords().at("1")), both) << again.output;
}

// An undo of a copy gives the record its state from before the run back,
// base included: edits made afterwards on both sides, of different fields,
// still merge. The state keeps nothing of the undone run's version.
TEST_F(MergeTest, AfterAnUndoEditsOfDifferentFieldsStillMerge)
{
    synchroniseBase();
    test::putAppointmentFields(primary + "~appt.isd", "1", now + 0.01, with(Base, { { 1, "2026-12-02" } }));
    ASSERT_EQ(runCli({ QStringLiteral("--smart-delete=yes") }).exitCode, 0);
    ASSERT_EQ(fieldsOf(secondaryRecords().at("1")), with(Base, { { 1, "2026-12-02" } }));
    ASSERT_EQ(undoLast(), 0);
    ASSERT_EQ(fieldsOf(secondaryRecords().at("1")), Base);

    editSecondary("1", now + 0.02, with(Base, { { 7, "Notes" } }));
    const CliRun run = runCli({ QStringLiteral("--smart-delete=yes") });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(appointments(run.report).value(QStringLiteral("merges")).toArray().size(), 1) << run.output;
    const Fields both = with(Base, { { 1, "2026-12-02" }, { 7, "Notes" } });
    EXPECT_EQ(fieldsOf(primaryRecords().at("1")), both) << run.output;
    EXPECT_EQ(fieldsOf(secondaryRecords().at("1")), both) << run.output;
}

// --- backups: a folder and an SFTP server -------------------------------------

class MergeThroughBackupsTest : public MergeTest, public ::testing::WithParamInterface<SecondaryKind> { };

TEST_P(MergeThroughBackupsTest, EditsOfDifferentFieldsMergeIntoTheBackup)
{
    if (GetParam() == SecondaryKind::Sftp)
        CORVANE_SKIP_WITHOUT_SERVER_PORTS();
    useSecondary(GetParam());
    synchroniseBase();
    test::putAppointmentFields(primary + "~appt.isd", "1", now + 0.01, with(Base, { { 1, "2026-12-02" } }));
    editSecondary("1", now + 0.02, with(Base, { { 7, "Notes" } }));

    const CliRun run = runCli({ QStringLiteral("--smart-delete=yes") });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(appointments(run.report).value(QStringLiteral("merges")).toArray().size(), 1) << run.output;
    const Fields merged = with(Base, { { 1, "2026-12-02" }, { 7, "Notes" } });
    EXPECT_EQ(fieldsOf(primaryRecords().at("1")), merged);
    EXPECT_EQ(secondaryRecords().at("1"), primaryRecords().at("1"));
}

INSTANTIATE_TEST_SUITE_P(Secondaries, MergeThroughBackupsTest,
    ::testing::Values(SecondaryKind::BackupFolder, SecondaryKind::Sftp),
    [](const ::testing::TestParamInfo<SecondaryKind>& info) {
        return std::string(info.param == SecondaryKind::Sftp ? "Sftp" : "BackupFolder");
    });

// --- the wizard: a person's choice per field ----------------------------------

TEST_F(MergeTest, APersonChoosesAConflictingFieldAndTheOtherFieldsStillMerge)
{
    synchroniseBase();
    test::putAppointmentFields(primary + "~appt.isd", "1", now + 0.01, with(Base, ConflictOnTheLocationP));
    test::putAppointmentFields(secondary + "~appt.isd", "1", now + 0.02, with(Base, ConflictOnTheLocationS));

    Wizard& w = startWizard();
    ASSERT_EQ(w.next(), NextOutcome::Opened);
    w.setSmartDeleteChecked(true);
    ASSERT_EQ(w.analyze(), AnalyzeOutcome::Recommendations);
    ASSERT_EQ(w.details().rows.size(), 1u);
    EXPECT_EQ(w.details().rows[0].conflict, Conflict::SameField);
    EXPECT_TRUE(w.directionChoices(1).merge);

    // What the comparison pane shows: every field of the three versions.
    const RecordComparison comparison = w.compareRecord(1);
    EXPECT_TRUE(comparison.hasBase);
    EXPECT_TRUE(comparison.merges);
    std::map<std::string, FieldOutcome> outcomes;
    for (const ComparedField& field : comparison.fields)
        outcomes[field.name.toStdString()] = field.field.outcome;
    EXPECT_EQ(outcomes,
        (std::map<std::string, FieldOutcome> { { "Date", FieldOutcome::Primary },
            { "Location", FieldOutcome::Conflict }, { "Subject", FieldOutcome::Unchanged },
            { "LastModified", FieldOutcome::Stamp }, { "Text", FieldOutcome::Secondary } }));

    // The newer side's location unless a person chooses the primary's.
    w.setFieldChoice(1, 4, RecordSide::Primary);
    EXPECT_EQ(w.details().rows[0].direction, Direction::Merge);
    // The secondary's Location was an edit too: the run says where it is kept.
    ui.expectMessageStarting(QStringLiteral("This synchronization overwrote 1 version(s) that may hold an edit"));
    EXPECT_EQ(w.synchronize().status, SynchronizeOutcome::Status::Synchronized);
    w.finish();
    const Fields merged = with(Base, { { 1, "2026-12-02" }, { 4, "Room P" }, { 7, "Notes" } });
    EXPECT_EQ(fieldsOf(primaryRecords().at("1")), merged);
    EXPECT_EQ(secondaryRecords().at("1"), primaryRecords().at("1"));
}

// A field conflict nobody decided is held back: Synchronize asks, and the
// default answer leaves the record as it is on both sides while the rest is
// synchronised; the next run finds the conflict again, and Yes lets the
// newer side's value win. Deciding it leaves the Summary's count.
TEST_F(MergeTest, AnUndecidedFieldConflictIsHeldBackUnlessThePersonLetsTheNewerWin)
{
    synchroniseBase();
    test::putAppointmentFields(primary + "~appt.isd", "1", now + 0.01, with(Base, ConflictOnTheLocationP));
    test::putAppointmentFields(secondary + "~appt.isd", "1", now + 0.02, with(Base, ConflictOnTheLocationS));
    test::putAppointmentFields(primary + "~appt.isd", "2", now + 0.01, with(Base, { { 5, "Budget" } }));
    const RecordData primaryBefore = primaryRecords().at("1");
    const RecordData secondaryBefore = secondaryRecords().at("1");
    const QString question = WizardMessages::undecidedConflictsQuestion(1);

    Wizard& held = startWizard();
    ASSERT_EQ(held.next(), NextOutcome::Opened);
    held.setSmartDeleteChecked(true);
    ASSERT_EQ(held.analyze(), AnalyzeOutcome::Recommendations);
    ASSERT_EQ(held.details().rows.size(), 2u);
    EXPECT_EQ(held.undecidedConflicts(), 1);
    EXPECT_EQ(held.summary().cell(SummaryGrid::Conflicts, 0), QStringLiteral("1"));
    ui.expectQuestion(Question::UndecidedConflicts, question, UserInterface::Answer::No);
    EXPECT_EQ(held.synchronize().status, SynchronizeOutcome::Status::Synchronized);
    EXPECT_EQ(held.details().rows[0].direction, Direction::Ignore);
    held.finish();
    EXPECT_EQ(primaryRecords().at("1"), primaryBefore);
    EXPECT_EQ(secondaryRecords().at("1"), secondaryBefore);
    EXPECT_EQ(fieldsOf(secondaryRecords().at("2")), with(Base, { { 5, "Budget" } }));

    Wizard& newer = startWizard();
    ASSERT_EQ(newer.next(), NextOutcome::Opened);
    newer.setSmartDeleteChecked(true);
    ASSERT_EQ(newer.analyze(), AnalyzeOutcome::Recommendations);
    ASSERT_EQ(newer.details().rows.size(), 1u);
    EXPECT_EQ(newer.undecidedConflicts(), 1);
    ui.expectQuestion(Question::UndecidedConflicts, question, UserInterface::Answer::Yes);
    ui.expectMessageStarting(QStringLiteral("This synchronization overwrote 1 version(s) that may hold an edit"));
    EXPECT_EQ(newer.synchronize().status, SynchronizeOutcome::Status::Synchronized);
    newer.finish();
    EXPECT_EQ(fieldsOf(primaryRecords().at("1")).at(4), "Room S");
    EXPECT_EQ(secondaryRecords().at("1"), primaryRecords().at("1"));
}

// Each way of deciding a conflict takes it out of the count, so
// Synchronize has nothing to ask.
TEST_F(MergeTest, ADecidedConflictLeavesTheCountAndIsNotAskedAbout)
{
    synchroniseBase();
    test::putAppointmentFields(primary + "~appt.isd", "1", now + 0.01, with(Base, ConflictOnTheLocationP));
    test::putAppointmentFields(secondary + "~appt.isd", "1", now + 0.02, with(Base, ConflictOnTheLocationS));
    const std::function<void(Wizard&)> decisions[] = {
        [](Wizard& w) { w.preferSide(1, RecordSide::Primary); },
        [](Wizard& w) { w.setFieldChoice(1, 4, RecordSide::Secondary); },
        [](Wizard& w) { w.setDirection(1, Direction::Ignore); },
        [](Wizard& w) { w.acceptRecommendation(1); },
    };
    for (const auto& decide : decisions) {
        Wizard& w = startWizard();
        ASSERT_EQ(w.next(), NextOutcome::Opened);
        w.setSmartDeleteChecked(true);
        ASSERT_EQ(w.analyze(), AnalyzeOutcome::Recommendations);
        ASSERT_EQ(w.undecidedConflicts(), 1);
        decide(w);
        EXPECT_EQ(w.undecidedConflicts(), 0);
        EXPECT_TRUE(w.details().rows[0].decided);
        EXPECT_EQ(w.summary().cell(SummaryGrid::Conflicts, 0), QStringLiteral("0"));
        EXPECT_EQ(w.summary().cell(SummaryGrid::Conflicts, 2), QStringLiteral("0"));
        w.back(); // nothing written: the next decision meets the same conflict
    }
}

// A record another program changed through SQLite while Synchronize waited
// is not merged over: the row fails, the pair is not marked, and both
// versions stay as they are.
TEST_F(MergeTest, ARecordChangedAfterTheAnalysisIsNotMergedOver)
{
    synchroniseBase();
    test::putAppointmentFields(primary + "~appt.isd", "1", now + 0.01, with(Base, { { 1, "2026-12-02" } }));
    test::putAppointmentFields(secondary + "~appt.isd", "1", now + 0.02, with(Base, { { 7, "Notes" } }));
    Wizard& w = startWizard();
    ASSERT_EQ(w.next(), NextOutcome::Opened);
    w.setSmartDeleteChecked(true);
    ASSERT_EQ(w.analyze(), AnalyzeOutcome::Recommendations);
    ASSERT_EQ(w.details().rows.at(0).direction, Direction::Merge);

    RecordData later;
    RecordEngine::VmxStoreField(later, StampField, stampOf(now + 0.03));
    RecordEngine::VmxStoreField(later, 7, "Notes, changed again");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((secondary + "~appt.isd").toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt* update = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "UPDATE records SET data = ?1 WHERE key = CAST('1' AS BLOB)", -1, &update, nullptr),
        SQLITE_OK);
    sqlite3_bind_blob(update, 1, later.data(), static_cast<int>(later.size()), SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(update), SQLITE_DONE) << sqlite3_errmsg(db);
    ASSERT_EQ(sqlite3_changes(db), 1);
    sqlite3_finalize(update);
    sqlite3_close(db);

    EXPECT_EQ(w.synchronize().status, SynchronizeOutcome::Status::Incomplete);
    w.finish();
    EXPECT_EQ(secondaryRecords().at("1"), later);
    EXPECT_EQ(fieldsOf(primaryRecords().at("1")), with(Base, { { 1, "2026-12-02" } }));
}

} // namespace
} // namespace corvane
