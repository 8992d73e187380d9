// corvane-cli with the record state: conflicts listed and chosen by option,
// and runs at the same moment on two pairs sharing one settings file.

#include "RecordEdits.h"
#include "WizardFixture.h"

#include "sync/RecordState.h"

#include <QProcess>
#include <QRegularExpression>

#include <memory>

namespace corvane {
namespace {

using test::stampOf;
using test::writeDatabase;

class CliRecordStateTest : public test::WizardFixture {
protected:
    static QString program() { return QStringLiteral(CORVANE_BINARY_DIR "/tools/corvane-cli/corvane-cli"); }

    static QStringList folders(const QString& primaryFolder, const QString& secondaryFolder, QStringList extra)
    {
        return QStringList { QStringLiteral("run"), QStringLiteral("--primary"), primaryFolder,
            QStringLiteral("--secondary"), secondaryFolder }
        + extra;
    }

    // Starts corvane-cli without a terminal; the caller waits.
    static std::unique_ptr<QProcess> start(const QStringList& arguments)
    {
        auto process = std::make_unique<QProcess>();
        process->setStandardInputFile(QProcess::nullDevice());
        process->start(program(), arguments);
        return process;
    }

    static std::string finish(QProcess& process, int& exitCode)
    {
        EXPECT_TRUE(process.waitForFinished(120'000));
        exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return "--- stdout\n" + QString::fromUtf8(process.readAllStandardOutput()).toStdString() + "--- stderr\n"
            + QString::fromUtf8(process.readAllStandardError()).toStdString();
    }

    static void writeFolder(const QString& folder, const std::vector<test::TestRecord>& appointments)
    {
        writeDatabase(folder + "~appt.isd", DataSetKind::Appointments, appointments);
        writeDatabase(folder + "~todo.isd", DataSetKind::ToDoItems, {});
        writeDatabase(folder + "~phone.isd", DataSetKind::TelephoneBook, {});
    }
};

TEST_F(CliRecordStateTest, ConflictsAreListedAndResolvedAsTheOptionSays)
{
    ASSERT_TRUE(QFileInfo(program()).isExecutable()) << program().toStdString();
    const double now = readStamp(currentUtcStamp()).value();
    writeFolder(primary, { { "1", stampOf(45000.5) }, { "2", stampOf(45000.5) } });
    writeFolder(secondary, { { "1", stampOf(45000.5) } });
    int code = -1;
    auto first = start(folders(primary, secondary, { QStringLiteral("--smart-delete=no") }));
    std::string output = finish(*first, code);
    ASSERT_EQ(code, 0) << output;

    // Appointment 1's text edited on both sides, the secondary's edit the newer.
    test::putAppointment(primary + "~appt.isd", "1", now + 0.01, "primary's");
    test::putAppointment(secondary + "~appt.isd", "1", now + 0.02, "secondary's");
    auto dryRun = start(folders(primary, secondary,
        { QStringLiteral("--smart-delete=yes"), QStringLiteral("--dry-run"), QStringLiteral("--json") }));
    output = finish(*dryRun, code);
    ASSERT_EQ(code, 0) << output;
    // The tables (on standard error with --json) and the JSON report list it.
    EXPECT_TRUE(QString::fromStdString(output).contains(
        QRegularExpression(QStringLiteral("\"reason\": ?\"The same field changed differently on both sides\""))))
        << output;
    EXPECT_TRUE(QString::fromStdString(output).contains(QStringLiteral("Conflicts: 1"))) << output;
    EXPECT_TRUE(QString::fromStdString(output).contains(
        QRegularExpression(QStringLiteral("A1 +<--- +The same field changed differently on both sides"))))
        << output;

    auto chosen = start(
        folders(primary, secondary, { QStringLiteral("--smart-delete=yes"), QStringLiteral("--conflicts=primary") }));
    output = finish(*chosen, code);
    ASSERT_EQ(code, 0) << output;
    EXPECT_TRUE(QString::fromStdString(output).contains(QRegularExpression(QStringLiteral("A1 +---> +The same field"))))
        << output;
    EXPECT_EQ(test::readRecords(secondary + "~appt.isd"), test::readRecords(primary + "~appt.isd"));
    EXPECT_EQ(test::readStamps(secondary + "~appt.isd", DataSetKind::Appointments)["1"], stampOf(now + 0.01));

    auto bad = start(folders(primary, secondary, { QStringLiteral("--conflicts=older") }));
    output = finish(*bad, code);
    EXPECT_EQ(code, 2) << output;
}

TEST_F(CliRecordStateTest, TwoRunsAtOnceOnTwoPairsKeepEachOthersLastSyncAndState)
{
    ASSERT_TRUE(QFileInfo(program()).isExecutable()) << program().toStdString();
    const QString primary2 = makeDir(QStringLiteral("primary2")) + QLatin1Char('/');
    const QString secondary2 = makeDir(QStringLiteral("secondary2")) + QLatin1Char('/');
    for (const QString& folder : { primary, primary2 })
        writeFolder(folder, { { "1", stampOf(45000.5) }, { "2", stampOf(45000.5) } });
    for (const QString& folder : { secondary, secondary2 })
        writeFolder(folder, { { "1", stampOf(45000.5) } });

    auto one = start(folders(primary, secondary, { QStringLiteral("--smart-delete=no") }));
    auto two = start(folders(primary2, secondary2, { QStringLiteral("--smart-delete=no") }));
    int code = -1;
    std::string output = finish(*one, code);
    EXPECT_EQ(code, 0) << output;
    output = finish(*two, code);
    EXPECT_EQ(code, 0) << output;

    for (const auto& [p, s] : { std::pair { primary, secondary }, std::pair { primary2, secondary2 } }) {
        EXPECT_NE(lastSyncOf(p + "~appt.isd", s + "~appt.isd"), QStringLiteral("<unset>")) << p.toStdString();
        RecordStateStore states(recordStateFile());
        const std::optional<PairState> state = states.load(sectionOf(p + "~appt.isd", s + "~appt.isd"));
        ASSERT_TRUE(state.has_value()) << p.toStdString();
        EXPECT_EQ(state->size(), 2u);
    }

    // Both runs again at once, each pair with a record deleted on one side:
    // each state tells the deletion, so neither comes back.
    for (const QString& folder : { secondary, secondary2 })
        test::deleteAppointment(folder + "~appt.isd", "1");
    one = start(folders(primary, secondary, { QStringLiteral("--smart-delete=yes") }));
    two = start(folders(primary2, secondary2, { QStringLiteral("--smart-delete=yes") }));
    output = finish(*one, code);
    EXPECT_EQ(code, 0) << output;
    output = finish(*two, code);
    EXPECT_EQ(code, 0) << output;
    for (const QString& folder : { primary, secondary, primary2, secondary2 })
        EXPECT_EQ(test::appointmentKeys(folder), (std::set<std::string> { "2" })) << folder.toStdString();
}

} // namespace
} // namespace corvane
