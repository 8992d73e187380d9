#include "WizardFixture.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>

namespace corvane {
namespace {

using test::stampOf;
using test::writeDatabase;
using Verdict = UserInterface::PasswordVerdict;

class WizardPasswordTest : public test::WizardFixture {
protected:
    // The three data sets on both sides, each database with the given
    // "Write" password (empty for none).
    void writeFolders(const std::string& primaryPassword, const std::string& secondaryPassword)
    {
        const auto dictionary = [](const std::string& password) {
            return password.empty() ? std::map<std::string, std::string> {}
                                    : std::map<std::string, std::string> { { "Write", password } };
        };
        for (const auto& [folder, password] :
            { std::pair { primary, primaryPassword }, std::pair { secondary, secondaryPassword } }) {
            writeDatabase(
                folder + "~appt.isd", DataSetKind::Appointments, { { "1", stampOf(45000.5) } }, dictionary(password));
            writeDatabase(folder + "~todo.isd", DataSetKind::ToDoItems, {}, dictionary(password));
            writeDatabase(folder + "~phone.isd", DataSetKind::TelephoneBook, {}, dictionary(password));
        }
    }

    QStringList descriptions() const
    {
        QStringList seen;
        for (const auto& prompt : ui.passwordPrompts())
            seen << prompt.request.description;
        return seen;
    }
};

TEST_F(WizardPasswordTest, NoPasswordsNoPrompt)
{
    writeFolders("", "");
    ASSERT_EQ(startWizard().next(), NextOutcome::Opened);
    EXPECT_TRUE(ui.passwordPrompts().empty());
}

TEST_F(WizardPasswordTest, TheSamePasswordOnBothSidesIsAskedForOnceInARun)
{
    writeFolders("Secret", "Secret");
    ui.expectPasswordPrompt({ QStringLiteral("sEcReT") }); // letter case does not count
    Wizard& w = startWizard();
    ASSERT_EQ(w.next(), NextOutcome::Opened);
    EXPECT_EQ(descriptions(), QStringList { QStringLiteral("Both Primary & Secondary Databases\nAppointments") });
    EXPECT_TRUE(ui.passwordPrompts().front().request.canSavePassword);

    // Neither Back nor a new Next asks again in this run.
    w.back();
    ASSERT_EQ(w.next(), NextOutcome::Opened);
    EXPECT_EQ(ui.passwordPrompts().size(), 1u);
    EXPECT_FALSE(w.passwordAborted());
}

struct OneSidedCase {
    const char* name;
    std::string primaryPassword;
    std::string secondaryPassword;
    const char* heading;
};

class OneSidedPassword : public WizardPasswordTest, public ::testing::WithParamInterface<OneSidedCase> { };

TEST_P(OneSidedPassword, IsAskedForWithItsSidesHeading)
{
    writeFolders(GetParam().primaryPassword, GetParam().secondaryPassword);
    ui.expectPasswordPrompt({ QStringLiteral("pw") });
    ASSERT_EQ(startWizard().next(), NextOutcome::Opened);
    EXPECT_EQ(
        descriptions(), QStringList { QString::fromLatin1(GetParam().heading) + QStringLiteral("\nAppointments") });
}

INSTANTIATE_TEST_SUITE_P(Cases, OneSidedPassword,
    ::testing::Values(OneSidedCase { "PrimaryOnly", "pw", "", "Primary Database" },
        OneSidedCase { "SecondaryOnly", "", "PW", "Secondary Database" }),
    [](const ::testing::TestParamInfo<OneSidedCase>& info) { return std::string(info.param.name); });

TEST_F(WizardPasswordTest, DifferentPasswordsAreAskedForInTurnOnePromptPerDataSet)
{
    writeFolders("alpha", "beta");
    ui.expectPasswordPrompt({ QStringLiteral("beta") });
    ui.expectPasswordPrompt({ QStringLiteral("alpha") });
    ui.expectPasswordPrompt({ QStringLiteral("beta") });
    ASSERT_EQ(startWizard().next(), NextOutcome::Opened);
    EXPECT_EQ(descriptions(),
        (QStringList { QStringLiteral("Secondary Database\nAppointments"),
            QStringLiteral("Primary Database\nToDo Items"), QStringLiteral("Secondary Database\nTelephone Book") }));
}

TEST_F(WizardPasswordTest, FiveWrongEntriesOverSeveralPromptsDenyAccessAndEndTheProgram)
{
    writeFolders("alpha", "beta");
    ui.expectPasswordPrompt({ QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("beta") });
    ui.expectMessage(QStringLiteral("Invalid Password"));
    ui.expectMessage(QStringLiteral("Invalid Password"));
    ui.expectPasswordPrompt({ QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("alpha") });
    ui.expectMessage(QStringLiteral("Invalid Password"));
    ui.expectMessage(QStringLiteral("Invalid Password"));
    ui.expectMessage(QStringLiteral("Invalid Password"));
    ui.expectMessage(QStringLiteral("Too many password attempts"));
    ui.expectMessage(QStringLiteral("Access Denied"));
    Wizard& w = startWizard();
    EXPECT_EQ(w.next(), NextOutcome::AccessDenied);
    EXPECT_TRUE(w.ended());
    EXPECT_TRUE(w.passwordAborted());
    // The fifth wrong entry was the last one tried: "alpha" was never checked.
    EXPECT_EQ(ui.passwordPrompts().back().typed.size(), 3);
    EXPECT_EQ(ui.passwordPrompts().back().verdicts.back(), Verdict::Refused);
}

TEST_F(WizardPasswordTest, ClosingThePromptDeniesAccess)
{
    writeFolders("alpha", "alpha");
    ui.expectPasswordPrompt({});
    ui.expectMessage(QStringLiteral("Access Denied"));
    Wizard& w = startWizard();
    EXPECT_EQ(w.next(), NextOutcome::AccessDenied);
    EXPECT_TRUE(w.ended());
}

TEST_F(WizardPasswordTest, ASavedPasswordFillsTheNextPromptAndUntickingRemovesIt)
{
    writeFolders("Secret", "Secret");
    ui.expectPasswordPrompt({ QStringLiteral("secret") }, /*savePassword=*/true);
    Wizard& first = startWizard();
    ASSERT_EQ(first.next(), NextOutcome::Opened);
    const QString section = sectionOf(primary + "~appt.isd", secondary + "~appt.isd");
    EXPECT_EQ(vault.read(section), std::optional<QString>(QStringLiteral("secret"))); // as typed
    first.finish();
    EXPECT_EQ(settingOf(section, QStringLiteral("PW")), QStringLiteral("<unset>")); // never in the settings file

    // A new run asks again, with the box filled; this time unticked.
    ui.expectPasswordPrompt({ QStringLiteral("Secret") }, /*savePassword=*/false);
    ASSERT_EQ(startWizard().next(), NextOutcome::Opened);
    EXPECT_EQ(ui.passwordPrompts().back().request.savedPassword, QStringLiteral("secret"));
    EXPECT_FALSE(vault.read(section).has_value());
}

// Without a keyring the prompt says a password cannot be saved, and a
// ticked "save" writes the password nowhere. The D-Bus connection is made
// once per process, so this runs in a child process without a session bus.
TEST_F(WizardPasswordTest, WithoutAKeyringNothingIsSavedAnywhere)
{
    const char* const childFlag = "CORVANE_WIZARD_WITHOUT_BUS";
    if (qEnvironmentVariableIsSet(childFlag)) {
        ASSERT_FALSE(vault.available());
        writeFolders("nowhere-to-go-4711", "nowhere-to-go-4711");
        ui.expectPasswordPrompt({ QStringLiteral("nowhere-to-go-4711") }, /*savePassword=*/true);
        Wizard& w = startWizard();
        ASSERT_EQ(w.next(), NextOutcome::Opened);
        EXPECT_FALSE(ui.passwordPrompts().front().request.canSavePassword);
        EXPECT_TRUE(ui.passwordPrompts().front().request.savedPassword.isEmpty());
        w.finish();
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childFlag), QStringLiteral("1"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + path("no-bus"));
    environment.insert(QStringLiteral("HOME"), makeDir(QStringLiteral("child-home")));
    environment.insert(QStringLiteral("TMPDIR"), makeDir(QStringLiteral("child-tmp")));
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=WizardPasswordTest.WithoutAKeyringNothingIsSavedAnywhere") });
    ASSERT_TRUE(child.waitForFinished(120'000));
    const QString output = QString::fromUtf8(child.readAll());
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    ASSERT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();

    // The password is in the databases, and in no other file the run could write.
    QDirIterator files(QFileInfo(workDir()).absolutePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        if (file.endsWith(QLatin1String(".isd")))
            continue;
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
        EXPECT_FALSE(in.readAll().contains("nowhere-to-go-4711")) << file.toStdString();
    }
}

} // namespace
} // namespace corvane
