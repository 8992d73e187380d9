#include "WizardFixture.h"

#include "settings/IniFile.h"
#include "settings/PasswordVault.h"

#include <QDir>
#include <QFile>

namespace corvane {
namespace {

using test::stampOf;
using test::writeDatabase;

const QString kRecent = QStringLiteral("Recent File List");
const QString kSettings = QStringLiteral("Settings");

class WizardSettingsTest : public test::WizardFixture {
protected:
    void store(const QString& section, const QString& key, const QString& value,
        const QString& application = QStringLiteral("Corvane"))
    {
        settings->write(application, section, key, value);
    }

    QString fileText(const QString& file)
    {
        QFile in(file);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
        return QString::fromUtf8(in.readAll());
    }
};

TEST_F(WizardSettingsTest, AFirstRunStartsFromTheDesignedStateAndSavesEverySettingAtExit)
{
    store(kSettings, QStringLiteral("Default Folder"), QStringLiteral("/almanor/data/"), QStringLiteral("ALMANOR"));
    Wizard& w = startWizard({}, /*fillFolders=*/false);
    EXPECT_EQ(w.windowLeft(), 0);
    EXPECT_EQ(w.windowTop(), 0);
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(w.dataSetCheck(row), CheckState::Ticked);
    EXPECT_FALSE(w.smartDeleteChecked());
    EXPECT_FALSE(w.smartDeleteEnabled());
    EXPECT_FALSE(w.encryptFtpPaths());
    EXPECT_EQ(w.sourceText(), QStringLiteral("/almanor/data/"));
    EXPECT_TRUE(w.destText().isEmpty());
    EXPECT_EQ(w.windowCaption(), QStringLiteral("Corvane v2.12.7"));
    EXPECT_EQ(w.page(), WizardPage::Selection);
    EXPECT_FALSE(w.autoRunRequested());

    w.setWindowPosition(1200, 3400);
    w.exit();
    EXPECT_EQ(settingOf(kSettings, QStringLiteral("Left")), QStringLiteral("1200"));
    EXPECT_EQ(settingOf(kSettings, QStringLiteral("Top")), QStringLiteral("3400"));
    EXPECT_EQ(settingOf(kSettings, QStringLiteral("Encrypt")), QStringLiteral("False"));
    EXPECT_EQ(settingOf(kSettings, QStringLiteral("Proxy Use")), QStringLiteral("<unset>"));
    EXPECT_EQ(settingOf(kRecent, QStringLiteral("LastUsedSource")), QStringLiteral("/almanor/data/"));
    EXPECT_EQ(settingOf(kRecent, QStringLiteral("LastUsedDest")), QString());
    for (const char* caption : { "Appointments", "ToDo Items", "Telephone Book" })
        EXPECT_EQ(settingOf(kRecent, QString::fromLatin1(caption)), QStringLiteral("1")) << caption;
    EXPECT_EQ(settingOf(kRecent, QStringLiteral("DeleteOpt")), QStringLiteral("0"));
}

TEST_F(WizardSettingsTest, RestoresWhatTheLastRunSaved)
{
    store(kSettings, QStringLiteral("Left"), QStringLiteral("150"));
    store(kSettings, QStringLiteral("Top"), QStringLiteral("not a number"));
    store(kSettings, QStringLiteral("Encrypt"), QStringLiteral("True"));
    store(kRecent, QStringLiteral("LastUsedSource"), QStringLiteral("/p/"));
    store(kRecent, QStringLiteral("LastUsedDest"), QStringLiteral("/s/"));
    store(kRecent, QStringLiteral("ToDo Items"), QStringLiteral("0"));
    store(kRecent, QStringLiteral("DeleteOpt"), QStringLiteral("1"));
    store(QStringLiteral("Default Folder"), QStringLiteral("Settings"), QStringLiteral("/unused/"),
        QStringLiteral("ALMANOR"));
    Wizard& w = startWizard({}, false);
    EXPECT_EQ(w.windowLeft(), 150);
    EXPECT_EQ(w.windowTop(), 0);
    EXPECT_TRUE(w.encryptFtpPaths());
    EXPECT_EQ(w.sourceText(), QStringLiteral("/p/"));
    EXPECT_EQ(w.destText(), QStringLiteral("/s/"));
    EXPECT_EQ(w.dataSetCheck(1), CheckState::Ticked);
    EXPECT_EQ(w.dataSetCheck(2), CheckState::Unticked);
    EXPECT_TRUE(w.smartDeleteChecked());
}

TEST_F(WizardSettingsTest, AnFtpAddressIsStoredWithoutItsPasswordWhichTheKeyringKeepsWhenAsked)
{
    // Not asked: the keyring is not touched at exit and the password is forgotten.
    Wizard& forgetful = startWizard({}, false);
    forgetful.setDestText(QStringLiteral("ftp://bob:pa55word@127.0.0.1/backups/"));
    forgetful.exit();
    EXPECT_FALSE(vault.read(QStringLiteral("Recent File List/LastUsedDest")).has_value());
    EXPECT_EQ(startWizard({}, false).destText(), QStringLiteral("ftp://bob:@127.0.0.1/backups/"));

    Wizard& w = startWizard({}, false);
    w.setDestText(QStringLiteral("ftp://bob:pa55word@127.0.0.1/backups/"));
    EXPECT_TRUE(w.setKeepFtpPassword(true));
    w.exit();
    EXPECT_EQ(settingOf(kRecent, QStringLiteral("LastUsedDest")), QStringLiteral("ftp://bob:@127.0.0.1/backups/"));
    EXPECT_FALSE(fileText(configHome() + "/Corvane/Corvane.ini").contains(QStringLiteral("pa55word")));

    Wizard& again = startWizard({}, false);
    EXPECT_EQ(again.destText(), QStringLiteral("ftp://bob:pa55word@127.0.0.1/backups/"));
    EXPECT_TRUE(again.keepFtpPassword()) << "kept before: still wanted";
    // A folder afterwards leaves no password behind in the keyring.
    again.setDestText(QStringLiteral("/s/"));
    again.exit();
    EXPECT_EQ(startWizard({}, false).destText(), QStringLiteral("/s/"));
    EXPECT_FALSE(vault.read(QStringLiteral("Recent File List/LastUsedDest")).has_value());
}

// A keyring that must not be reached: the keyring is a session service, and
// a run on folders has no password to fetch or keep.
class UnreachableVault : public PasswordVault {
public:
    bool available() const override
    {
        ADD_FAILURE() << "the keyring was reached";
        return false;
    }
    std::optional<QString> read(const QString&) const override
    {
        ADD_FAILURE() << "the keyring was read";
        return std::nullopt;
    }
    bool write(const QString&, const QString&) override
    {
        ADD_FAILURE() << "the keyring was written";
        return false;
    }
};

TEST_F(WizardSettingsTest, ARunOnFoldersWithoutPasswordsNeverReachesTheKeyring)
{
    const std::pair<const char*, DataSetKind> files[] = { { "~appt.isd", DataSetKind::Appointments },
        { "~todo.isd", DataSetKind::ToDoItems }, { "~phone.isd", DataSetKind::TelephoneBook } };
    for (const auto& [file, kind] : files) {
        writeDatabase(primary + file, kind, { { "1", stampOf(45000.5) } });
        writeDatabase(secondary + file, kind, {});
    }
    store(kRecent, QStringLiteral("LastUsedDest"), QStringLiteral("/earlier/folder/"));
    UnreachableVault unreachable;
    RecordEngine runEngine;
    Wizard w(runEngine, *settings, unreachable, ui);
    w.startUp({});
    EXPECT_EQ(w.destText(), QStringLiteral("/earlier/folder/"));
    w.setSourceText(primary);
    w.setDestText(secondary);
    ASSERT_EQ(w.next(), NextOutcome::Opened);
    ASSERT_EQ(w.analyze(), AnalyzeOutcome::Recommendations);
    w.synchronize();
    w.exit();
    EXPECT_EQ(settingOf(kRecent, QStringLiteral("LastUsedDest")), secondary);
}

TEST_F(WizardSettingsTest, EncryptFtpPathsHidesOnlyAnFtpAddress)
{
    Wizard& w = startWizard({}, false);
    w.setDestText(QStringLiteral("FTP://bob@host/"));
    EXPECT_EQ(w.destDisplayText(), QStringLiteral("FTP://bob@host/"));
    w.setEncryptFtpPaths(true);
    EXPECT_EQ(w.destDisplayText(), QStringLiteral("***************"));
    EXPECT_EQ(w.destText(), QStringLiteral("FTP://bob@host/"));
    w.setDestText(QStringLiteral("/backup/folder/"));
    EXPECT_EQ(w.destDisplayText(), QStringLiteral("/backup/folder/"));
}

// However it came there (typed, a .sync file, the keyring), a password in
// the address is never on screen, whatever Encrypt Ftp Paths says.
TEST_F(WizardSettingsTest, AnAddressWithAPasswordIsAlwaysMasked)
{
    Wizard& w = startWizard({}, false);
    for (const char* address : { "FTP://bob:x@host/", "sftp://bob:p%40ss@host/dir/" }) {
        SCOPED_TRACE(address);
        w.setDestText(QString::fromLatin1(address));
        EXPECT_EQ(w.destDisplayText(), QString(w.destText().size(), QLatin1Char('*')));
    }
    w.setDestText(QStringLiteral("ftp://bob:@host/"));
    EXPECT_EQ(w.destDisplayText(), QStringLiteral("ftp://bob:@host/"));
}

TEST_F(WizardSettingsTest, SavingASyncFileWritesTheFirstPageInOrderAndKeepsOtherSections)
{
    const QString file = path(QStringLiteral("weekly.sync"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("[Other]\nkeep=me\n[corvane]\nToDo Items=2\n");
    }
    Wizard& w = startWizard({}, false);
    w.setSourceText(QStringLiteral("/p/"));
    w.setDestText(QStringLiteral("ftp://u:p@h/d/"));
    w.setDataSetCheck(2, CheckState::Unticked);
    w.saveSyncFile(file);
    EXPECT_EQ(w.windowCaption(), QStringLiteral("Corvane v2.12.7 - weekly.sync"));
    EXPECT_EQ(fileText(file),
        QStringLiteral("[Other]\nkeep=me\n[corvane]\nToDo Items=0\n"
                       "Primary Folder=/p/\nSecondary Folder=ftp://u:p@h/d/\n"
                       "Appointments=1\nTelephone Book=1\n"));
}

TEST_F(WizardSettingsTest, AFreshSyncFileHoldsTheKeysInTheirOrder)
{
    const QString file = path(QStringLiteral("new.sync"));
    Wizard& w = startWizard({}, false);
    w.setSourceText(QStringLiteral("/p/"));
    w.setDestText(QStringLiteral("/s/"));
    w.setDataSetCheck(2, CheckState::Unticked);
    w.saveSyncFile(file);
    EXPECT_EQ(fileText(file),
        QStringLiteral("[Corvane]\nPrimary Folder=/p/\nSecondary Folder=/s/\n"
                       "Appointments=1\nToDo Items=0\nTelephone Book=1\n"));
}

// The fingerprint of a trusted FTPS certificate goes with the location: into
// the .sync file beside it and back, and out again with another location.
TEST_F(WizardSettingsTest, ATrustedCertificateTravelsWithTheSecondaryInTheSyncFile)
{
    const QString fingerprint = QStringLiteral("sha256//") + QString(42, QLatin1Char('Q')) + QStringLiteral("E=");
    const QString file = path(QStringLiteral("ftps.sync"));
    Wizard& writer = startWizard({}, false);
    writer.setSourceText(QStringLiteral("/p/"));
    writer.setDestText(QStringLiteral("ftps://u@h/d/"));
    writer.setTrustedCertificate(fingerprint);
    ASSERT_EQ(writer.saveSyncFile(file), SaveOutcome::Saved);
    EXPECT_EQ(fileText(file),
        QStringLiteral("[Corvane]\nPrimary Folder=/p/\nSecondary Folder=ftps://u@h/d/\n"
                       "Secondary Certificate=")
            + fingerprint + QStringLiteral("\nAppointments=1\nToDo Items=1\nTelephone Book=1\n"));
    // a reader that knows only the older keys reads the rest as before
    EXPECT_EQ(ReadIniValue(file, QStringLiteral("Corvane"), QStringLiteral("Secondary Folder"), QString()),
        QStringLiteral("ftps://u@h/d/"));

    Wizard& reader = startWizard({}, false);
    ASSERT_EQ(reader.loadSyncFile(file), LoadOutcome::Loaded);
    EXPECT_EQ(reader.destText(), QStringLiteral("ftps://u@h/d/"));
    EXPECT_EQ(reader.trustedCertificate(), fingerprint);

    // a file of an older version, without the key, trusts no certificate
    const QString older = path(QStringLiteral("older.sync"));
    WriteIniValue(older, QStringLiteral("Corvane"), QStringLiteral("Secondary Folder"), QStringLiteral("ftps://v@h/"));
    ASSERT_EQ(reader.loadSyncFile(older), LoadOutcome::Loaded);
    EXPECT_TRUE(reader.trustedCertificate().isEmpty());
    EXPECT_FALSE(fileText(older).contains(QStringLiteral("Certificate")));
    ASSERT_EQ(reader.saveSyncFile(older), SaveOutcome::Saved);
    EXPECT_FALSE(fileText(older).contains(QStringLiteral("Certificate"))) << "none written where there is none";

    // saved without one over a file that had one: taken out
    ASSERT_EQ(reader.saveSyncFile(file), SaveOutcome::Saved);
    EXPECT_TRUE(
        ReadIniValue(file, QStringLiteral("Corvane"), QStringLiteral("Secondary Certificate"), QStringLiteral("?"))
            .isEmpty());
}

// The window's last secondary keeps its trusted certificate between runs.
TEST_F(WizardSettingsTest, TheLastSecondaryKeepsItsTrustedCertificate)
{
    const QString fingerprint = QStringLiteral("sha256//") + QString(42, QLatin1Char('w')) + QStringLiteral("A=");
    Wizard& first = startWizard({}, false);
    first.setDestText(QStringLiteral("ftps://u@h/d/"));
    first.setTrustedCertificate(fingerprint);
    first.exit();
    EXPECT_EQ(settingOf(kRecent, QStringLiteral("LastUsedDestCertificate")), fingerprint);
    Wizard& second = startWizard({}, false);
    EXPECT_EQ(second.destText(), QStringLiteral("ftps://u@h/d/"));
    EXPECT_EQ(second.trustedCertificate(), fingerprint);
}

TEST_F(WizardSettingsTest, ASyncFileThatCannotBeWrittenIsReportedAndNotNamedInTheCaption)
{
    const QString file = path(QStringLiteral("missing-folder/job.sync"));
    ui.expectMessage(QStringLiteral("The settings could not be saved to ") + file + QLatin1Char('.'));
    Wizard& w = startWizard({}, false);
    w.saveSyncFile(file);
    EXPECT_EQ(w.windowCaption(), QStringLiteral("Corvane v2.12.7"));
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(WizardSettingsTest, LoadingASyncFileFillsTheFirstPage)
{
    const QString file = path(QStringLiteral("job.sync"));
    const QString longFolder = QStringLiteral("/") + QString(94, QLatin1Char('x'));
    WriteIniValue(file, QStringLiteral("Corvane"), QStringLiteral("Primary Folder"), longFolder);
    WriteIniValue(file, QStringLiteral("CORVANE"), QStringLiteral("secondary folder"), QStringLiteral("/s/"));
    WriteIniValue(file, QStringLiteral("Corvane"), QStringLiteral("Appointments"), QStringLiteral("0"));
    Wizard& w = startWizard({}, false);
    w.setDataSetCheck(2, CheckState::Unticked);
    w.loadSyncFile(file);
    EXPECT_EQ(w.sourceText(), longFolder) << "read whole, not cut to 80 characters";
    EXPECT_EQ(w.destText(), QStringLiteral("/s/"));
    EXPECT_EQ(w.dataSetCheck(1), CheckState::Unticked);
    EXPECT_EQ(w.dataSetCheck(2), CheckState::Ticked); // missing key: ticked
    EXPECT_EQ(w.dataSetCheck(3), CheckState::Ticked);
    EXPECT_EQ(w.windowCaption(), QStringLiteral("Corvane v2.12.7 - job.sync"));
}

TEST_F(WizardSettingsTest, AnEmptyDataSetValueStopsTheLoadThere)
{
    const QString file = path(QStringLiteral("bad.sync"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(
            "[Corvane]\nPrimary Folder=/p/\nSecondary Folder=/s/\nAppointments=0\nToDo Items=\nTelephone Book=1\n");
    }
    Wizard& w = startWizard({}, false);
    w.setDataSetCheck(3, CheckState::Unticked);
    w.loadSyncFile(file);
    EXPECT_EQ(w.sourceText(), QStringLiteral("/p/"));
    EXPECT_EQ(w.dataSetCheck(1), CheckState::Unticked);
    EXPECT_EQ(w.dataSetCheck(2), CheckState::Ticked); // as it was
    EXPECT_EQ(w.dataSetCheck(3), CheckState::Unticked); // never reached
    EXPECT_EQ(w.windowCaption(), QStringLiteral("Corvane v2.12.7"));
}

TEST_F(WizardSettingsTest, TheCommandLineLoadsTheNamedFileInsteadOfTheLastUsedFolders)
{
    store(kRecent, QStringLiteral("LastUsedSource"), QStringLiteral("/last/"));
    const QString file = path(QStringLiteral("daily.sync"));
    WriteIniValue(file, QStringLiteral("Corvane"), QStringLiteral("Primary Folder"), QStringLiteral("/from-job/"));

    // Found relative to the current folder.
    const QString saved = QDir::currentPath();
    QDir::setCurrent(workDir());
    Wizard& w = startWizard({ QStringLiteral("daily.SYNC"), QStringLiteral("autorun") }, false);
    QDir::setCurrent(saved);
    EXPECT_EQ(w.sourceText(), QStringLiteral("/from-job/"));
    EXPECT_TRUE(w.autoRunRequested());

    // A path with blanks and the letters "autorun" in it, passed as one word
    // (a double-click on the file), is loaded and runs nothing.
    const QString folder = path(QStringLiteral("My autorun jobs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString blanks = folder + QStringLiteral("/Autorun.sync");
    WriteIniValue(blanks, QStringLiteral("Corvane"), QStringLiteral("Primary Folder"), QStringLiteral("/blanks/"));
    Wizard& doubleClicked = startWizard({ blanks }, false);
    EXPECT_EQ(doubleClicked.sourceText(), QStringLiteral("/blanks/"));
    EXPECT_FALSE(doubleClicked.autoRunRequested());

    // The same path come apart into words (typed without quotes): the words
    // that name nothing are reported, and AUTORUN among them runs nothing.
    ui.expectMessage(QStringLiteral("These words of the command line were left out: \"%1/My\".\n"
                                    "Nothing runs unattended from a command line that was not understood in full.")
                         .arg(workDir()));
    ui.expectMessage(QStringLiteral("The settings file %1/jobs/demo.sync could not be found.").arg(workDir()));
    Wizard& apart = startWizard(
        { workDir() + QStringLiteral("/My"), QStringLiteral("AUTORUN"), workDir() + QStringLiteral("/jobs/demo.sync") },
        false);
    EXPECT_FALSE(apart.autoRunRequested());

    // A job that is not there runs nothing unattended.
    const QString missing = path(QStringLiteral("nothere.sync"));
    ui.expectMessage(QStringLiteral("The settings file %1 could not be found.").arg(missing));
    Wizard& notThere = startWizard({ missing, QStringLiteral("AUTORUN") }, false);
    EXPECT_FALSE(notThere.autoRunRequested());
    EXPECT_TRUE(notThere.sourceText().isEmpty());
}

TEST_F(WizardSettingsTest, AutorunFromASyncFileSynchronisesAndEndsTheProgram)
{
    writeDatabase(primary + "~appt.isd", DataSetKind::Appointments, { { "1", stampOf(45000.5) } });
    writeDatabase(secondary + "~appt.isd", DataSetKind::Appointments, {});
    const QString file = path(QStringLiteral("job.sync"));
    WriteIniValue(file, QStringLiteral("Corvane"), QStringLiteral("Primary Folder"), primary);
    WriteIniValue(file, QStringLiteral("Corvane"), QStringLiteral("Secondary Folder"), secondary);
    WriteIniValue(file, QStringLiteral("Corvane"), QStringLiteral("ToDo Items"), QStringLiteral("0"));
    WriteIniValue(file, QStringLiteral("Corvane"), QStringLiteral("Telephone Book"), QStringLiteral("0"));

    Wizard& w = startWizard({ file, QStringLiteral("AUTORUN") }, false);
    ASSERT_TRUE(w.autoRunRequested());
    w.runUnattended();
    EXPECT_TRUE(w.ended());
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_EQ(test::readRecords(secondary + "~appt.isd"), test::readRecords(primary + "~appt.isd"));
    EXPECT_NE(lastSyncOf(primary + "~appt.isd", secondary + "~appt.isd"), QStringLiteral("<unset>"));
}

} // namespace
} // namespace corvane
