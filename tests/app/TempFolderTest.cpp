#include "app/TempFolder.h"

#include "support/IsolatedTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <ctime>

#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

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

namespace corvane {
namespace {

class StaleTempFolderTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        test::IsolatedTest::SetUp();
        tmp = makeDir(QStringLiteral("tmp"));
        qputenv("TMPDIR", tmp.toLocal8Bit());
    }

    // The folder a run leaves when it is killed: a child process makes its
    // temporary folder and is killed before it can remove it.
    QString killedRunsFolder()
    {
        int pipeFds[2];
        EXPECT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeFds[0]);
            // A forked child draws the same random names as its parent: one
            // drawn here keeps the parent's next folder from taking the name
            // of the folder made below.
            {
                QTemporaryDir draw(tmp + QStringLiteral("/draw-XXXXXX"));
            }
            TempFolder folder;
            const QByteArray made = folder.path().toLocal8Bit();
            if (::write(pipeFds[1], made.constData(), static_cast<size_t>(made.size())) < 0)
                ::_exit(1);
            ::raise(SIGKILL);
        }
        ::close(pipeFds[1]);
        char buffer[4096];
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
        return got > 0 ? QString::fromLocal8Bit(buffer, got) : QString();
    }

    QString tmp;
};

TEST_F(StaleTempFolderTest, AKilledRunsFolderGoesWithTheNextStartWhileARunningOnesStays)
{
    TempFolder running;
    const QString killed = killedRunsFolder();
    ASSERT_FALSE(killed.isEmpty());
    ASSERT_TRUE(QFileInfo(killed).isDir());
    QFile leftOver(killed + "~appt.isd");
    ASSERT_TRUE(leftOver.open(QIODevice::WriteOnly));
    leftOver.write(QByteArray(4096, 'x'));
    leftOver.close();

    TempFolder next;
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_TRUE(QFileInfo(running.path()).isDir());
    EXPECT_TRUE(QFileInfo(next.path()).isDir());
}

// A run killed before it placed its lock, or while its folder was being
// removed, leaves a folder without one: once that has stood unchanged for
// minutes, the next start removes it. A younger one may be a run starting
// this moment, and stays.
TEST_F(StaleTempFolderTest, ALockLessFolderGoesOnceItHasStoodForMinutes)
{
    const QString old = makeDir(QStringLiteral("tmp/corvane-oldone"));
    QFile leftOver(old + QStringLiteral("/~appt.isd"));
    ASSERT_TRUE(leftOver.open(QIODevice::WriteOnly));
    leftOver.close();
    const struct timeval tenMinutesAgo[2] = { { ::time(nullptr) - 600, 0 }, { ::time(nullptr) - 600, 0 } };
    ASSERT_EQ(::utimes(QFile::encodeName(old).constData(), tenMinutesAgo), 0);
    const QString young = makeDir(QStringLiteral("tmp/corvane-young1"));

    TempFolder next;
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(young));
    EXPECT_TRUE(QFileInfo(next.path()).isDir());
}

// Only Corvane's own folders go: with its name, holding an unheld run lock,
// and reached without following a link.
TEST_F(StaleTempFolderTest, WhatIsNotAKilledRunsOwnFolderIsLeftAlone)
{
    const QString killed = killedRunsFolder();
    ASSERT_FALSE(killed.isEmpty());
    const QString lockName = QString::fromLatin1(RunLockName);

    const QString noLock = makeDir(QStringLiteral("tmp/corvane-nolock"));
    const QString otherName = makeDir(QStringLiteral("tmp/corvane-x"));
    QFile::copy(killed + lockName, otherName + QLatin1Char('/') + lockName);
    const QString linkedLock = makeDir(QStringLiteral("tmp/corvane-lnlock"));
    QFile::link(killed + lockName, linkedLock + QLatin1Char('/') + lockName);
    // A link with the name of a run's folder, to a folder that would go.
    const QString target = makeDir(QStringLiteral("elsewhere"));
    QFile::copy(killed + lockName, target + QLatin1Char('/') + lockName);
    const QString link = tmp + QStringLiteral("/corvane-linked");
    ASSERT_TRUE(QFile::link(target, link));

    TempFolder next;
    EXPECT_FALSE(QFileInfo::exists(killed));
    for (const QString& kept : { noLock, otherName, linkedLock, link, target })
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
    EXPECT_TRUE(QFileInfo::exists(target + QLatin1Char('/') + lockName));
}

} // namespace
} // namespace corvane
