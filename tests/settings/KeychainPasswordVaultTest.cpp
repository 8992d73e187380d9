/*
 * Tests KeychainPasswordVault against a live Secret Service on the session D-Bus. Passwords are
 * stored per pair section, read back by a separate vault object, replaced, and removed by an empty
 * write. A direct SearchItems call, made without the vault, checks what the service itself holds.
 * SetUp refuses to run outside the keyring wrapper, and filesHolding scans folders for a secret's
 * bytes to show nothing reached disk in plain text. One test re-runs this same program as a child
 * whose bus address leads nowhere, to observe how the vault fails.
 */
#include "settings/KeychainPasswordVault.h"

#include "SettingsTestHelpers.h"
#include "support/IsolatedTest.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace corvane {
namespace {

// These tests talk to a real Secret Service: the test program runs
// inside tests/support/with-keyring (ctest starts it so), which gives it
// a private D-Bus session, an unlocked GNOME keyring and a throw-away home.
class KeychainPasswordVaultTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so the isolated folders exist. The ASSERT then stops the test
        // before its body when the wrapper's variable is missing.
        test::IsolatedTest::SetUp();
        ASSERT_TRUE(qEnvironmentVariableIsSet("CORVANE_IN_KEYRING"))
            << "run this program through tests/support/with-keyring (ctest does)";
    }

    // Every file below folder whose bytes contain secret.
    static QStringList filesHolding(const QString& folder, const QByteArray& secret)
    {
        QStringList found;
        // Hidden and system entries are included and subfolders are walked, so dot-files inside
        // dot-folders are searched too. Files that cannot be opened are skipped.
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret))
                found << file.fileName();
        }
        return found;
    }

    // Built with the fixture, before SetUp runs.
    KeychainPasswordVault vault;
};

TEST_F(KeychainPasswordVaultTest, IsAvailableInsideADesktopSession)
{
    EXPECT_TRUE(vault.available());
}

TEST_F(KeychainPasswordVaultTest, KeepsEachPairsPasswordExactlyAsTyped)
{
    // Entries differ only in case, carry blanks at both ends, mix quoting and escape characters,
    // or are non-ASCII. Each must come back exactly.
    const QString passwords[] = {
        QStringLiteral("Secret"),
        QStringLiteral("secret"), // letter case counts
        QStringLiteral("  blanks around  "),
        QStringLiteral("p@ss=w;rd\"'\\"),
        QStringLiteral("Grüße 東京 😀"),
    };
    const auto sectionOf = [&passwords](const QString& password) {
        // The password's index comes from its address within passwords. This works because the
        // loops below bind references to the array's own elements: the third entry gives n = 2 and
        // section "A2@T1000002".
        const auto n = &password - passwords;
        return QStringLiteral("A%1@T%2").arg(n).arg(1'000'000 + n);
    };
    for (const QString& password : passwords)
        ASSERT_TRUE(vault.write(sectionOf(password), password)) << sectionOf(password).toStdString();
    // A second object reads, so the values must come from the keyring rather than from the first
    // vault.
    KeychainPasswordVault another;
    for (const QString& password : passwords)
        EXPECT_EQ(another.read(sectionOf(password)), password);
    // A section never written reads as no value at all, not as an empty string.
    EXPECT_FALSE(another.read(QStringLiteral("A99@T99")).has_value()) << "a pair never saved";
}

TEST_F(KeychainPasswordVaultTest, AWriteReplacesAndAnEmptyPasswordRemoves)
{
    const QString section = QStringLiteral("P17@P18");
    ASSERT_TRUE(vault.write(section, QStringLiteral("first")));
    ASSERT_TRUE(vault.write(section, QStringLiteral("second")));
    EXPECT_EQ(vault.read(section), QStringLiteral("second"));
    // An empty password deletes the entry instead of storing an empty one. Deleting again still
    // reports success.
    EXPECT_TRUE(vault.write(section, QString()));
    EXPECT_FALSE(vault.read(section).has_value());
    EXPECT_TRUE(vault.write(section, QString())) << "removing what is not there is no failure";
    // An empty section is refused and reads as nothing.
    EXPECT_FALSE(vault.write(QString(), QStringLiteral("x"))) << "no pair, no entry";
    EXPECT_FALSE(vault.read(QString()).has_value());
}

// The entries the Secret Service itself finds for these attributes,
// asked over D-Bus without going through the code under test.
QList<QDBusObjectPath> secretServiceItems(const QMap<QString, QString>& attributes)
{
    using Attributes = QMap<QString, QString>;
    // Registers the map type so it can be marshalled as D-Bus string-to-string attributes.
    qDBusRegisterMetaType<Attributes>();
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
        QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
        QStringLiteral("SearchItems"));
    call << QVariant::fromValue(attributes);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    // An error reply fails the expectation. Its argument count then differs from 2, so the
    // function returns an empty list.
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    if (reply.arguments().size() != 2)
        return {};
    const auto unlocked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0));
    const auto locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
    // SearchItems answers unlocked and locked paths separately; both count as found.
    return unlocked + locked;
}

TEST_F(KeychainPasswordVaultTest, SavesUnderTheProgramsServiceNameInTheSecretService)
{
    const QString section = QStringLiteral("A5@A6");
    // Entries are expected to carry the service name as "server" and the pair section as "user".
    const QMap<QString, QString> corvaneEntry { { QStringLiteral("server"), QStringLiteral("Corvane") },
        { QStringLiteral("user"), section } };
    EXPECT_EQ(secretServiceItems(corvaneEntry).size(), 0);
    ASSERT_TRUE(vault.write(section, QStringLiteral("looked-up-by-others")));
    // Exactly one item exists after the write, and none before or after removal.
    EXPECT_EQ(secretServiceItems(corvaneEntry).size(), 1);
    // A vault made with a different service name cannot see Corvane's entry.
    EXPECT_FALSE(KeychainPasswordVault(QStringLiteral("Other")).read(section).has_value());
    ASSERT_TRUE(vault.write(section, QString()));
    EXPECT_EQ(secretServiceItems(corvaneEntry).size(), 0) << "an empty password removes the entry";
}

TEST_F(KeychainPasswordVaultTest, NeverWritesThePasswordInTheClear)
{
    // A distinctive byte string, so any file holding it must come from this write.
    const QByteArray secret = "plain-text-must-not-appear-4711";
    ASSERT_TRUE(vault.write(QStringLiteral("T1@T2"), QString::fromLatin1(secret)));
    EXPECT_EQ(filesHolding(configHome(), secret), QStringList {});
    EXPECT_EQ(filesHolding(qEnvironmentVariable("HOME"), secret), QStringList {});
}

// Without a session bus nothing answers: the vault says so, saves nothing
// and leaves no file behind. The D-Bus connection is made once per
// process, so this runs in a child process of its own.
TEST_F(KeychainPasswordVaultTest, IsUnavailableWithoutASessionBus)
{
    const char* const ChildFlag = "CORVANE_VAULT_WITHOUT_BUS";
    // Only the child process takes this branch. With no bus, every vault call must fail.
    if (qEnvironmentVariableIsSet(ChildFlag)) {
        EXPECT_FALSE(vault.available());
        EXPECT_FALSE(vault.write(QStringLiteral("A1@A2"), QStringLiteral("nowhere-to-go-0815")));
        EXPECT_FALSE(vault.read(QStringLiteral("A1@A2")).has_value());
        return;
    }
    const QString home = makeDir(QStringLiteral("child-home"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ChildFlag), QStringLiteral("1"));
    // The bus address points at a socket path that is never created, so the connection cannot be
    // made.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + path("no-bus"));
    // The child gets an empty home of its own, and the variables that could lead it to a running
    // keyring are removed.
    environment.insert(QStringLiteral("HOME"), home);
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The same test program runs only this one test in the child.
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=KeychainPasswordVaultTest.IsUnavailableWithoutASessionBus") });
    // Waits up to two minutes. The child's summary line is checked as well as its exit code, so a
    // run in which the filter matched nothing is not taken as a pass.
    ASSERT_TRUE(child.waitForFinished(120'000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    // The secret must not appear in the child's home or anywhere below the test's work folder.
    EXPECT_EQ(filesHolding(home, "nowhere-to-go-0815"), QStringList {});
    // The child's own settings and temporary folders lie below the test's.
    EXPECT_EQ(filesHolding(QFileInfo(workDir()).absolutePath(), "nowhere-to-go-0815"), QStringList {});
}

} // namespace
} // namespace corvane
