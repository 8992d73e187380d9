// The modules the programs open: from the build tree's module folder for a
// program that lies in that tree, with a clear error when one cannot be
// opened, and the keyring vault of the module the same keyring the programs
// linked before.

#include "settings/ProgramModule.h"
#include "settings/KeychainPasswordVault.h"
#include "settings/KeyringModuleVault.h"

#include "support/IsolatedTest.h"

#include <QFile>

namespace corvane {
namespace {

class ProgramModuleTest : public test::IsolatedTest { };

TEST_F(ProgramModuleTest, AProgramInItsBuildTreeOpensThatTreesModules)
{
    EXPECT_EQ(programModuleFolder(), QStringLiteral(CORVANE_BUILD_TREE_MODULE_DIR "/"));
    for (const char* module : { "corvane-remote.so", "corvane-keyring.so" })
        EXPECT_TRUE(QFile::exists(programModuleFolder() + QLatin1String(module))) << module;
}

TEST_F(ProgramModuleTest, EachModuleExportsTheFunctionItsCallerNeeds)
{
    for (const auto& [module, function] : { std::pair { "corvane-remote.so", "corvane_make_remote_client" },
             std::pair { "corvane-keyring.so", "corvane_make_keyring_vault" } }) {
        QString error;
        EXPECT_NE(programModuleFunction(programModuleFolder() + QLatin1String(module), function, error), nullptr)
            << module << ": " << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
    }
}

// A module that is missing, is no module, or lacks the function: nothing is
// returned, and the error names the file and why.
TEST_F(ProgramModuleTest, AModuleThatCannotBeUsedIsNamedWithTheReason)
{
    const QString notThere = tempDir() + QStringLiteral("/corvane-remote.so");
    const QString noModule = tempDir() + QStringLiteral("/corvane-keyring.so");
    QFile file(noModule);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an ELF file");
    file.close();
    const QString realModule = programModuleFolder() + QStringLiteral("corvane-keyring.so");
    struct Case {
        QString path;
        const char* function;
        const char* reason;
    };
    for (const Case& c : { Case { notThere, "corvane_make_remote_client", "No such file" },
             Case { noModule, "corvane_make_keyring_vault", "" },
             Case { realModule, "corvane_make_remote_client", "corvane_make_remote_client" } }) {
        QString error;
        EXPECT_EQ(programModuleFunction(c.path, c.function, error), nullptr) << c.path.toStdString();
        EXPECT_TRUE(error.startsWith(c.path + QStringLiteral(": "))) << error.toStdString();
        EXPECT_EQ(error.count(c.path), 1) << "named once: " << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
    }
}

// Through the module, the programs' vault reads and writes the same keyring
// entries as the vault linked directly.
TEST_F(ProgramModuleTest, TheModulesVaultSharesTheKeyringWithTheLinkedVault)
{
    ASSERT_TRUE(qEnvironmentVariableIsSet("CORVANE_IN_KEYRING"))
        << "run this program through tests/support/with-keyring (ctest does)";
    KeyringModuleVault fromModule;
    KeychainPasswordVault linked;
    ASSERT_TRUE(fromModule.available()) << fromModule.problem().toStdString();
    EXPECT_TRUE(fromModule.problem().isEmpty());
    const QString section = QStringLiteral("ID-A@ID-B");
    ASSERT_TRUE(fromModule.write(section, QStringLiteral("Pässwörd 1")));
    EXPECT_EQ(linked.read(section), QStringLiteral("Pässwörd 1"));
    ASSERT_TRUE(linked.write(section, QStringLiteral("second")));
    EXPECT_EQ(fromModule.read(section), QStringLiteral("second"));
    ASSERT_TRUE(fromModule.write(section, QString()));
    EXPECT_EQ(linked.read(section), std::nullopt);
}

} // namespace
} // namespace corvane
