#include "app/TempFolder.h"

#include "support/IsolatedTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvane {
namespace {

// What TMPDIR holds for a case, made inside the test's own folder.
enum class TmpDir { ExistingFolder, MissingFolder, PlainFile, RelativePath, Empty, Unset };

struct TempFolderCase {
    const char* name;
    TmpDir tmpDir;
    bool insideTmpDir; // else inside the system's temporary folder
};

class TempFolderTest : public test::IsolatedTest, public ::testing::WithParamInterface<TempFolderCase> {
protected:
    QString chosenTmpDir(TmpDir kind)
    {
        switch (kind) {
        case TmpDir::ExistingFolder:
            return makeDir(QStringLiteral("tmp-here"));
        case TmpDir::MissingFolder:
            return path(QStringLiteral("no-such-folder"));
        case TmpDir::PlainFile: {
            QFile file(path(QStringLiteral("a-file")));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            return file.fileName();
        }
        case TmpDir::RelativePath:
            return QStringLiteral("tmp");
        case TmpDir::Empty:
        case TmpDir::Unset:
            return QString();
        }
        return QString();
    }
};

TEST_P(TempFolderTest, IsMadeInTmpDirOrElseInTheSystemsTemporaryFolder)
{
    const TempFolderCase& c = GetParam();
    const QString tmpDir = chosenTmpDir(c.tmpDir);
    if (c.tmpDir == TmpDir::Unset)
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmpDir.toLocal8Bit());

    TempFolder folder;
    const QString made = folder.path();
    ASSERT_FALSE(made.isEmpty());
    const QFileInfo info(made);
    EXPECT_TRUE(info.isDir()) << made.toStdString();
    EXPECT_TRUE(made.endsWith(QLatin1Char('/')));
    const QString parent = QFileInfo(QDir::cleanPath(made)).absolutePath();
    EXPECT_EQ(parent, c.insideTmpDir ? QDir::cleanPath(tmpDir) : QStringLiteral("/tmp")) << made.toStdString();
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions())
        << "readable by others";

    folder.remove();
    EXPECT_FALSE(QFileInfo::exists(made));
    EXPECT_TRUE(folder.path().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(TmpDirValues, TempFolderTest,
    ::testing::Values(TempFolderCase { "ExistingFolder", TmpDir::ExistingFolder, true },
        TempFolderCase { "MissingFolder", TmpDir::MissingFolder, false },
        TempFolderCase { "PlainFile", TmpDir::PlainFile, false },
        TempFolderCase { "RelativePath", TmpDir::RelativePath, false },
        TempFolderCase { "Empty", TmpDir::Empty, false }, TempFolderCase { "Unset", TmpDir::Unset, false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvane
