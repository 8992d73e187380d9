/*
 * Checks IniSettingsStore from the outside. Each test runs inside an IsolatedTest whose
 * configHome() is a private folder. It writes and reads through the store, then inspects the INI
 * file's exact bytes, its permission bits via test::modeOf, and the folder listing. The fixture
 * adds the expected Corvane.ini path and a whole-file reader, so expectations pin section order,
 * key order and line endings. Several tests change XDG_CONFIG_HOME or HOME before making a store,
 * because a store is shown to fix its config root when it is constructed, not when it writes.
 */
#include "settings/IniSettingsStore.h"

#include "SettingsTestHelpers.h"
#include "support/IsolatedTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvane {
namespace {

class IniSettingsStoreTest : public test::IsolatedTest {
protected:
    // The file that a store using the fixture's config root must use for the application name
    // "Corvane".
    QString corvaneIni() const { return configHome() + QStringLiteral("/Corvane/Corvane.ini"); }

    // A failed open is only a non-fatal expectation carrying the path, so the test goes on and
    // compares against the empty array that readAll then gives.
    QByteArray contents(const QString& file) const
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        return f.readAll();
    }
};

TEST_F(IniSettingsStoreTest, KeepsCorvanesValuesInAPrivateFileUnderXdgConfigHome)
{
    IniSettingsStore store;
    // filePath only names the file; nothing has been written yet when it is compared.
    EXPECT_EQ(store.filePath("Corvane"), corvaneIni());
    store.write("Corvane", "Settings", "Left", "1440");
    store.write("Corvane", "Settings", "Top", "720");
    // Keys come out in the order written, with no blanks round '=' and a newline after every line,
    // the last included.
    EXPECT_EQ(contents(corvaneIni()), "[Settings]\nLeft=1440\nTop=720\n");
    EXPECT_EQ(test::modeOf(corvaneIni()), 0600);
    // Both the application folder and the file must end up owner-only, so a first write has to
    // create them with these modes.
    EXPECT_EQ(test::modeOf(configHome() + QStringLiteral("/Corvane")), 0700);
    // The lock that writers share stays beside the file, owner-only.
    EXPECT_EQ(QDir(configHome() + QStringLiteral("/Corvane")).entryList(QDir::Files | QDir::Hidden),
        (QStringList { QStringLiteral("Corvane.ini"), QStringLiteral("Corvane.ini.lock") }))
        << "no temporary file left behind";
    EXPECT_EQ(test::modeOf(corvaneIni() + QStringLiteral(".lock")), 0600);
}

TEST_F(IniSettingsStoreTest, ReadsTheManagersDefaultFolderFromItsOwnFile)
{
    IniSettingsStore store;
    // With no ALMANOR file at all, the given default comes back.
    EXPECT_EQ(store.read("ALMANOR", "Settings", "Default Folder", "none"), "none");
    ASSERT_TRUE(QDir().mkpath(configHome() + QStringLiteral("/ALMANOR")));
    QFile file(configHome() + QStringLiteral("/ALMANOR/ALMANOR.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Settings]\nDefault Folder=/home/sam/Almanor Data/\n");
    file.close();
    // Section and key match regardless of letter case: "settings"/"default folder" find
    // "[Settings]"/"Default Folder", and the value's inner space and trailing slash survive.
    EXPECT_EQ(store.read("ALMANOR", "settings", "default folder"), "/home/sam/Almanor Data/");
    // Each application name has its own folder and file, so ALMANOR's key is absent under Corvane.
    EXPECT_EQ(store.read("Corvane", "Settings", "Default Folder", "x"), "x") << "applications are apart";
}

TEST_F(IniSettingsStoreTest, EachStoreReadsXdgConfigHomeWhenItIsMade)
{
    IniSettingsStore first;
    const QString other = makeDir(QStringLiteral("other-config"));
    // Changed after first is made and before second, so the two stores have different roots.
    qputenv("XDG_CONFIG_HOME", other.toLocal8Bit());
    IniSettingsStore second;
    // Each store writes under its own root, so the second write cannot overwrite the first.
    first.write("Corvane", "Settings", "Encrypt", "True");
    second.write("Corvane", "Settings", "Encrypt", "False");
    // A store given the fixture's root explicitly still sees first's value, "True".
    EXPECT_EQ(IniSettingsStore(configHome()).read("Corvane", "Settings", "Encrypt"), "True");
    // A store made now reads the changed variable and finds second's value, "False".
    EXPECT_EQ(IniSettingsStore().read("Corvane", "Settings", "Encrypt"), "False");
    EXPECT_TRUE(QFileInfo::exists(other + QStringLiteral("/Corvane/Corvane.ini")));
}

TEST_F(IniSettingsStoreTest, WithoutXdgConfigHomeUsesDotConfigInHome)
{
    // HOME is saved because the fallback below reads it. It is put back before the expectations
    // run.
    const QByteArray savedHome = qgetenv("HOME");
    const QString home = makeDir(QStringLiteral("home"));
    qputenv("HOME", home.toLocal8Bit());
    qunsetenv("XDG_CONFIG_HOME");
    const QString file = IniSettingsStore().filePath("Corvane");
    // A relative XDG_CONFIG_HOME counts as unset, so the path falls back to $HOME/.config again.
    qputenv("XDG_CONFIG_HOME", "relative/is/ignored");
    const QString fromRelative = IniSettingsStore().filePath("Corvane");
    qputenv("HOME", savedHome);
    EXPECT_EQ(file, home + QStringLiteral("/.config/Corvane/Corvane.ini"));
    EXPECT_EQ(fromRelative, file);
}

TEST_F(IniSettingsStoreTest, MissingValuesReadAsTheDefaultAndEmptyOnesAsEmpty)
{
    IniSettingsStore store;
    EXPECT_EQ(store.read("Corvane", "Recent File List", "Appointments", "1"), "1");
    // Reading a missing value must not create the folder or the file.
    EXPECT_FALSE(QFileInfo::exists(corvaneIni())) << "reading creates nothing";
    // An empty value is a present key: reading it gives "", not the default.
    store.write("Corvane", "A1@T2", "PW", "");
    EXPECT_EQ(store.read("Corvane", "A1@T2", "PW", "default"), "");
    // A missing key in an existing section falls back to the default, and so does a missing
    // section.
    EXPECT_EQ(store.read("Corvane", "A1@T2", "LastSync", "default"), "default");
    EXPECT_EQ(store.read("Corvane", "A1@T3", "PW", "default"), "default");
}

TEST_F(IniSettingsStoreTest, SectionsKeysAndValuesRoundTripExactly)
{
    struct Case {
        QString section;
        QString key;
        QString value;
    };
    // Values that stress INI parsing: '=', ';', '@' and ':' inside a value, blanks at both ends,
    // quotes, a comma, and non-ASCII text including a character beyond the Basic Multilingual
    // Plane. Each must round-trip unchanged.
    const Case cases[] = {
        { "A123@T456", "LastSync", "36892.5416667" },
        { "P1999999999@P7", "LastSync", "36892,25" },
        { "Recent File List", "LastUsedSource", "/home/sam/Almanor Data/" },
        { "Recent File List", "LastUsedDest", "ftp://sam:p@ss=w;rd@127.0.0.1:2121/back ups/" },
        { "Settings", "ProxyServer", "  proxy.local  " },
        { "Settings", "ProxyPort", "\"8080\"" },
        { "Settings", "Encrypt", "True" },
        { "Recent File List", "ToDo Items", "0" },
        { "Recent File List", "Telephone Book", QStringLiteral("Tél. 📞") },
    };
    {
        // This store is destroyed before reopened is made, so the reads can only come from the
        // file.
        IniSettingsStore store;
        for (const auto& c : cases)
            store.write("Corvane", c.section, c.key, c.value);
    }
    IniSettingsStore reopened;
    for (const auto& c : cases) {
        EXPECT_EQ(reopened.read("Corvane", c.section, c.key), c.value) << c.key.toStdString();
        // A lower-cased section with an upper-cased key must find the same entry.
        EXPECT_EQ(reopened.read("Corvane", c.section.toLower(), c.key.toUpper()), c.value) << c.key.toStdString();
    }
}

TEST_F(IniSettingsStoreTest, AWriteReplacesTheEarlierValueWhateverItsCase)
{
    IniSettingsStore store;
    store.write("Corvane", "Settings", "Left", "1");
    store.write("Corvane", "Recent File List", "DeleteOpt", "0");
    // Replaces Left in place, keeping the first spelling of section and key. No second Settings
    // section is added.
    store.write("Corvane", "SETTINGS", "left", "2");
    // The new key goes to the end of its own section, which stays ahead of "Recent File List".
    store.write("Corvane", "Settings", "Top", "3");
    EXPECT_EQ(store.read("Corvane", "Settings", "Left"), "2");
    EXPECT_EQ(contents(corvaneIni()), "[Settings]\nLeft=2\nTop=3\n[Recent File List]\nDeleteOpt=0\n");
}

TEST_F(IniSettingsStoreTest, TightensAFolderAndFileOthersCouldRead)
{
    const QString folder = configHome() + QStringLiteral("/Corvane");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(corvaneIni());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The comment line and the existing key must both survive the later write.
    file.write("; kept\n[Settings]\nLeft=5\n");
    file.close();
    ASSERT_EQ(::chmod(folder.toLocal8Bit().constData(), 0755), 0);
    ASSERT_EQ(::chmod(corvaneIni().toLocal8Bit().constData(), 0644), 0);

    // One write is enough to narrow both the folder (0755) and the file (0644) to owner-only.
    IniSettingsStore().write("Corvane", "Settings", "Top", "6");
    EXPECT_EQ(test::modeOf(folder), 0700);
    EXPECT_EQ(test::modeOf(corvaneIni()), 0600);
    EXPECT_EQ(contents(corvaneIni()), "; kept\n[Settings]\nLeft=5\nTop=6\n");
}

// A value kept durably elsewhere too (a pair's last sync) is written without
// a flush, but otherwise as any other: the file replaced whole, the other
// values kept, owner-only, no temporary file left beside it.
TEST_F(IniSettingsStoreTest, AnUnflushedWriteReplacesTheFileWholeAsAWriteDoes)
{
    const QString folder = configHome() + QStringLiteral("/Corvane");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(corvaneIni());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("; kept\n[1@2]\nLastSync=46000.5\n[Settings]\nLeft=5\n");
    file.close();
    ASSERT_EQ(::chmod(corvaneIni().toLocal8Bit().constData(), 0644), 0);

    IniSettingsStore store;
    // Replaces the value inside the existing [1@2] section. The new [3@4] section is appended
    // after [Settings].
    ASSERT_TRUE(store.writeUnflushed("Corvane", "1@2", "LastSync", "46001.25"));
    ASSERT_TRUE(store.writeUnflushed("Corvane", "3@4", "LastSync", "46001.5"));
    EXPECT_EQ(
        contents(corvaneIni()), "; kept\n[1@2]\nLastSync=46001.25\n[Settings]\nLeft=5\n[3@4]\nLastSync=46001.5\n");
    // An unflushed write still narrows 0644 to 0600.
    EXPECT_EQ(test::modeOf(corvaneIni()), 0600);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
        (QStringList { QStringLiteral("Corvane.ini"), QStringLiteral("Corvane.ini.lock") }));
    // Neither write recorded a problem.
    EXPECT_TRUE(store.takeProblems().isEmpty());
}

TEST_F(IniSettingsStoreTest, CreatesAMissingConfigFolderForTheOwnerOnly)
{
    // Both levels of this root are missing, so the store must create the whole chain.
    const QString root = path(QStringLiteral("fresh/config"));
    IniSettingsStore store(root);
    store.write("Corvane", "Settings", "Left", "1");
    EXPECT_EQ(store.read("Corvane", "Settings", "Left"), "1");
    // The created root is owner-only too, not only the application folder below it.
    EXPECT_EQ(test::modeOf(root), 0700);
    EXPECT_EQ(test::modeOf(root + QStringLiteral("/Corvane")), 0700);
}

TEST_F(IniSettingsStoreTest, ApplicationNamesCannotLeaveTheConfigFolder)
{
    IniSettingsStore store;
    // Rejected names: empty, ".", "..", and any name holding '/'. For each, filePath is empty, the
    // write is dropped and the read returns the default.
    for (const QString& name :
        { QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../Escape"), QStringLiteral("a/b") }) {
        EXPECT_EQ(store.filePath(name), QString()) << name.toStdString();
        store.write(name, "Settings", "Left", "1");
        EXPECT_EQ(store.read(name, "Settings", "Left", "d"), "d");
    }
    // Nothing was created anywhere in the work folder or config home.
    EXPECT_EQ(QDir(workDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList {});
    EXPECT_EQ(QDir(configHome()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList {});
    // "../Escape" would have landed beside config home; it must not exist there.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(configHome()).absolutePath() + QStringLiteral("/Escape")));
}

} // namespace
} // namespace corvane
