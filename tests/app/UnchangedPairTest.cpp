// A pair whose two files are as its last complete sync left them is not read
// again; any change to either file, however it was made to look unchanged,
// means reading both in full.

#include "RecordEdits.h"
#include "WizardFixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <array>
#include <functional>
#include <map>

namespace corvane {
namespace {

using test::putAppointment;
using test::stampOf;
using test::writeDatabase;

const QString UnchangedLine
    = QStringLiteral("Appointments: both files unchanged since the last synchronization; their records were not read.");

// Runs sql on the database file as another program would, through SQLite
// itself: ?1 and ?2 are bound to the blobs given.
void sqlOn(const QString& file, const std::string& sql, const std::string& first = {}, const std::string& second = {})
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    const char* rest = sql.c_str();
    while (*rest) {
        ASSERT_EQ(sqlite3_prepare_v2(db, rest, -1, &statement, &rest), SQLITE_OK) << sqlite3_errmsg(db);
        if (!statement)
            break;
        if (sqlite3_bind_parameter_count(statement) >= 2) {
            sqlite3_bind_blob(statement, 1, first.data(), static_cast<int>(first.size()), SQLITE_STATIC);
            sqlite3_bind_blob(statement, 2, second.data(), static_cast<int>(second.size()), SQLITE_STATIC);
        }
        while (sqlite3_step(statement) == SQLITE_ROW) { }
        ASSERT_EQ(sqlite3_finalize(statement), SQLITE_OK) << sqlite3_errmsg(db);
    }
    ASSERT_EQ(sqlite3_close(db), SQLITE_OK);
}

// Appointment 2 as a later edit writes it.
RecordData editedAppointment(double stamp)
{
    const RecordLayout& layout = layoutOf(DataSetKind::Appointments);
    RecordData data;
    RecordEngine::VmxStoreField(data, layout.lastModifiedField, stampOf(stamp));
    RecordEngine::VmxStoreField(data, layout.deletionLogField, "Logged 2");
    RecordEngine::VmxStoreField(data, 7, "edited by another program");
    return data;
}

QByteArray contentsOf(const QString& file)
{
    QFile in(file);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
    return in.readAll();
}

// Writes bytes over the file in place (the same inode), then sets its
// times back to what they were: the file looks untouched by size and time.
void overwriteKeepingTimes(const QString& file, const QByteArray& bytes)
{
    struct stat before { };
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::ReadWrite));
    ASSERT_EQ(out.write(bytes), bytes.size());
    ASSERT_TRUE(out.resize(bytes.size()));
    out.close();
    const std::array<struct timespec, 2> times { before.st_atim, before.st_mtim };
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times.data(), 0), 0);
}

class UnchangedPairTest : public test::WizardFixture {
protected:
    struct Run {
        int exitCode = -1;
        QString output;
        bool unchanged() const { return output.contains(UnchangedLine); }
    };

    static QString program() { return QStringLiteral(CORVANE_BINARY_DIR "/tools/corvane-cli/corvane-cli"); }

    Run run(const QStringList& extra = {}) const
    {
        QProcess process;
        process.setStandardInputFile(QProcess::nullDevice());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program(),
            QStringList { QStringLiteral("run"), QStringLiteral("--primary"), primary, QStringLiteral("--secondary"),
                secondary, QStringLiteral("--data-sets"), QStringLiteral("appointments"),
                QStringLiteral("--smart-delete=no") }
                + extra);
        EXPECT_TRUE(process.waitForFinished(120'000));
        Run result;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.output = QString::fromUtf8(process.readAll());
        return result;
    }

    // The run's --json report: whether it found each data set unchanged.
    std::map<std::string, bool> unchangedInJson() const
    {
        QProcess process;
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(program(),
            { QStringLiteral("run"), QStringLiteral("--primary"), primary, QStringLiteral("--secondary"), secondary,
                QStringLiteral("--data-sets"), QStringLiteral("appointments"), QStringLiteral("--smart-delete=no"),
                QStringLiteral("--json") });
        EXPECT_TRUE(process.waitForFinished(120'000));
        std::map<std::string, bool> unchanged;
        for (const QJsonValue set : QJsonDocument::fromJson(process.readAllStandardOutput())["dataSets"].toArray())
            unchanged[set["name"].toString().toStdString()] = set["unchanged"].toBool();
        return unchanged;
    }

    // Two folders synchronised once, then found unchanged by the next run.
    void synchronisedPair()
    {
        writeFolder(primary, { { "1", stampOf(old) }, { "2", stampOf(old) }, { "3", stampOf(old) } });
        writeFolder(secondary, { { "1", stampOf(old) }, { "2", stampOf(old) } });
        const Run first = run();
        ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
        ASSERT_FALSE(first.unchanged()) << first.output.toStdString();
        const Run second = run();
        ASSERT_EQ(second.exitCode, 0) << second.output.toStdString();
        ASSERT_TRUE(second.unchanged()) << second.output.toStdString();
        ASSERT_TRUE(second.output.contains(QStringLiteral("Database's are Identical"))) << second.output.toStdString();
    }

    static void writeFolder(const QString& folder, const std::vector<test::TestRecord>& appointments)
    {
        writeDatabase(folder + "~appt.isd", DataSetKind::Appointments, appointments);
    }

    QString secondaryFile() const { return secondary + "~appt.isd"; }

    const double old = 45000.5;
    const double now = readStamp(currentUtcStamp()).value();
};

TEST_F(UnchangedPairTest, ARunAfterASyncThatChangedRecordsReadsNothingAndChangesNothing)
{
    synchronisedPair();
    putAppointment(secondaryFile(), "4", now, "new in the secondary");
    const Run sync = run();
    ASSERT_EQ(sync.exitCode, 0) << sync.output.toStdString();
    EXPECT_FALSE(sync.unchanged()) << sync.output.toStdString();
    EXPECT_EQ(test::appointmentKeys(primary), (std::set<std::string> { "1", "2", "3", "4" }));

    const QByteArray primaryBefore = contentsOf(primary + "~appt.isd");
    const QByteArray secondaryBefore = contentsOf(secondaryFile());
    const Run next = run();
    ASSERT_EQ(next.exitCode, 0) << next.output.toStdString();
    EXPECT_TRUE(next.unchanged()) << next.output.toStdString();
    EXPECT_TRUE(next.output.contains(QRegularExpression(QStringLiteral("Identical Records +4 +4"))))
        << next.output.toStdString();
    EXPECT_EQ(contentsOf(primary + "~appt.isd"), primaryBefore);
    EXPECT_EQ(contentsOf(secondaryFile()), secondaryBefore);
    // The report says so of the pair, and of no data set outside the run.
    EXPECT_EQ(unchangedInJson(),
        (std::map<std::string, bool> { { "appointments", true }, { "todo", false }, { "phone", false } }));
}

// The wizard says on its status line which pairs it did not read, and so
// never leaves a person wondering why a large pair took no time.
TEST_F(UnchangedPairTest, TheWizardSaysWhichPairsItFoundUnchanged)
{
    for (const QString& folder : { primary, secondary }) {
        writeDatabase(folder + "~todo.isd", DataSetKind::ToDoItems, {});
        writeDatabase(folder + "~phone.isd", DataSetKind::TelephoneBook, {});
    }
    writeFolder(primary, { { "1", stampOf(old) }, { "2", stampOf(old) } });
    writeFolder(secondary, { { "1", stampOf(old) } });
    const auto pass = [this] {
        Wizard& w = startWizard();
        EXPECT_EQ(w.next(), NextOutcome::Opened);
        w.setSmartDeleteChecked(true);
        const AnalyzeOutcome outcome = w.analyze();
        if (outcome == AnalyzeOutcome::Recommendations) {
            EXPECT_EQ(w.synchronize().status, SynchronizeOutcome::Status::Synchronized);
        }
        w.finish();
        return outcome;
    };
    EXPECT_EQ(pass(), AnalyzeOutcome::Recommendations);
    EXPECT_EQ(ui.statuses(), QStringList {});

    putAppointment(secondaryFile(), "4", now, "new in the secondary");
    EXPECT_EQ(pass(), AnalyzeOutcome::Recommendations);
    EXPECT_EQ(ui.statuses(),
        QStringList { QStringLiteral("ToDo Items, Telephone Book: both files unchanged since the last "
                                     "synchronization; their records were not read.") });

    ui.expectMessage(QStringLiteral("Database's are Identical"));
    EXPECT_EQ(pass(), AnalyzeOutcome::Identical);
    ASSERT_EQ(ui.statuses().size(), 2);
    EXPECT_EQ(ui.statuses().back(),
        QStringLiteral("Appointments, ToDo Items, Telephone Book: both files unchanged since the last "
                       "synchronization; their records were not read."));
}

// A sync that leaves a record differing (a conflict skipped) does not leave
// the files looking synchronised: the next run reads them and asks again.
TEST_F(UnchangedPairTest, ARecordLeftDifferingIsFoundAgainByTheNextRun)
{
    synchronisedPair();
    putAppointment(primary + "~appt.isd", "2", now, "the primary's text");
    putAppointment(secondaryFile(), "2", now, "the secondary's text");
    const Run skipped = run({ QStringLiteral("--conflicts=skip") });
    ASSERT_EQ(skipped.exitCode, 0) << skipped.output.toStdString();
    ASSERT_TRUE(skipped.output.contains(QStringLiteral("Conflicts: 1"))) << skipped.output.toStdString();

    const Run next = run({ QStringLiteral("--conflicts=skip") });
    EXPECT_FALSE(next.unchanged()) << next.output.toStdString();
    EXPECT_FALSE(next.output.contains(QStringLiteral("Database's are Identical"))) << next.output.toStdString();
    EXPECT_TRUE(next.output.contains(QStringLiteral("Conflicts: 1"))) << next.output.toStdString();
}

// Each change is made to the secondary after a run found the pair unchanged;
// the next run must read both files and find what the change did.
struct Disguise {
    const char* name;
    std::function<void(const QString& file, const QString& scratch, double now)> change;
    bool changedBack; // the records end as they were: identical, but read
};

class UnchangedPairDisguiseTest : public UnchangedPairTest, public ::testing::WithParamInterface<Disguise> { };

TEST_P(UnchangedPairDisguiseTest, ARunReadsBothFilesAndFindsWhatChanged)
{
    synchronisedPair();
    GetParam().change(secondaryFile(), path(QStringLiteral("scratch.isd")), now);
    const Run after = run();
    ASSERT_EQ(after.exitCode, 0) << after.output.toStdString();
    EXPECT_FALSE(after.unchanged()) << after.output.toStdString();
    if (GetParam().changedBack) {
        EXPECT_TRUE(after.output.contains(QStringLiteral("Database's are Identical"))) << after.output.toStdString();
    } else {
        EXPECT_TRUE(after.output.contains(QRegularExpression(QStringLiteral("A2 +<--- +A2"))))
            << after.output.toStdString();
        // And the run after that copy finds the pair unchanged again.
        EXPECT_TRUE(run().unchanged());
    }
}

INSTANTIATE_TEST_SUITE_P(Disguises, UnchangedPairDisguiseTest,
    ::testing::Values(Disguise { "EditedByAnotherProgramThroughSqlite",
                          [](const QString& file, const QString&, double now) {
                              sqlOn(file, "UPDATE records SET data = ?1 WHERE key = ?2", editedAppointment(now), "2");
                          },
                          false },
        Disguise { "EditedInWriteAheadLogMode",
            [](const QString& file, const QString&, double now) {
                sqlOn(file, "PRAGMA journal_mode = WAL; UPDATE records SET data = ?1 WHERE key = ?2",
                    editedAppointment(now), "2");
            },
            false },
        // Another file of the same size put in its place with the same
        // modification time, header (change counter) and sync mark: one
        // record's text differs by one letter, and keeps its stamp.
        Disguise { "ReplacedWithTheSameSizeTimeAndHeader",
            [](const QString& file, const QString& scratch, double) {
                ASSERT_TRUE(QFile::copy(file, scratch));
                RecordData data = test::readRecords(scratch).at("2");
                const auto at = data.find("Logged 2");
                ASSERT_NE(at, std::string::npos);
                data[at + 1] = 'u';
                sqlOn(scratch, "UPDATE records SET data = ?1 WHERE key = ?2", data, "2");
                const QByteArray original = contentsOf(file);
                QByteArray replacement = contentsOf(scratch);
                ASSERT_EQ(replacement.size(), original.size());
                replacement.replace(24, 4, original.mid(24, 4));
                replacement.replace(92, 4, original.mid(92, 4));
                overwriteKeepingTimes(file, replacement);
            },
            false },
        Disguise { "ChangedAndChangedBack",
            [](const QString& file, const QString&, double now) {
                const RecordData was = test::readRecords(file).at("2");
                sqlOn(file, "UPDATE records SET data = ?1 WHERE key = ?2", editedAppointment(now), "2");
                sqlOn(file, "UPDATE records SET data = ?1 WHERE key = ?2", was, "2");
            },
            true }),
    [](const ::testing::TestParamInfo<Disguise>& info) { return std::string(info.param.name); });

// The file brought back from a copy taken when it was last unchanged, after
// a later sync, with the time of the file it replaced: older records, an
// older mark, an older counter, the same inode.
TEST_F(UnchangedPairTest, AFileRestoredFromAnOlderCopyIsReadInFull)
{
    synchronisedPair();
    const QByteArray copy = contentsOf(secondaryFile());
    putAppointment(secondaryFile(), "2", now, "edited in the secondary");
    const Run sync = run();
    ASSERT_EQ(sync.exitCode, 0) << sync.output.toStdString();
    ASSERT_TRUE(run().unchanged());

    overwriteKeepingTimes(secondaryFile(), copy);
    const Run after = run();
    ASSERT_EQ(after.exitCode, 0) << after.output.toStdString();
    EXPECT_FALSE(after.unchanged()) << after.output.toStdString();
    EXPECT_TRUE(after.output.contains(QRegularExpression(QStringLiteral("A2 +---> +A2"))))
        << after.output.toStdString();
}

} // namespace
} // namespace corvane
