/*
 * Exercises copyFileIntoFolder on real folders. Each test starts with a 700 KiB noise file named
 * appt.bak in "from" and an empty "into" folder, copies it, then checks the bytes, the folder
 * listings and the copy's metadata. A hard link to the old target shows whether the copy was
 * renamed over it or written into it in place. FileSizeLimit makes writing fail partway, to show
 * that a failed copy leaves the old file whole and no partial file behind, in both durability
 * modes. Refusals of bad sources and folders are checked too.
 */
#include "secondary/FileCopy.h"

#include "BackupTestFiles.h"
#include "support/IsolatedTest.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace corvane::test {
namespace {

class FileCopyTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        from = makeDir(QStringLiteral("from"));
        into = makeDir(QStringLiteral("into"));
        source = from + QStringLiteral("/appt.bak");
        // Noise does not compress, and 700 KiB is well above the 100 KiB limit used below, so a
        // limited copy always fails partway through.
        content = noiseBytes(700 * 1024, 7);
        writeBytes(source, content);
    }

    // The copy keeps the source's own file name in the target folder.
    QString copied() const { return into + QStringLiteral("/appt.bak"); }

    QString from, into, source;
    QByteArray content;
};

TEST_F(FileCopyTest, CopiesIntoTheFolderUnderItsOwnName)
{
    QString error;
    ASSERT_TRUE(copyFileIntoFolder(source, into, &error)) << error.toStdString();
    EXPECT_EQ(readBytes(copied()), content);
    EXPECT_EQ(readBytes(source), content);
    // A listing with only the final name shows that no temporary file was left behind.
    EXPECT_EQ(folderEntries(into), QStringList { QStringLiteral("appt.bak") });
}

TEST_F(FileCopyTest, ReplacesAnExistingFileByRenamingTheCompleteCopyOverIt)
{
    writeBytes(copied(), "the old backup");
    const QString oldLink = path(QStringLiteral("old-link"));
    // The hard link shares the old file's inode. If the copy wrote into that file in place,
    // reading through the link would give the new content.
    ASSERT_EQ(::link(QFile::encodeName(copied()).constData(), QFile::encodeName(oldLink).constData()), 0);

    ASSERT_TRUE(copyFileIntoFolder(source, into));

    EXPECT_EQ(readBytes(copied()), content);
    EXPECT_EQ(readBytes(oldLink), QByteArray("the old backup")) << "the old file was written over in place";
    EXPECT_EQ(folderEntries(into), QStringList { QStringLiteral("appt.bak") });
}

TEST_F(FileCopyTest, AFailedCopyLeavesTheOldFileWholeAndNoPartialFile)
{
    writeBytes(copied(), "the old backup");
    QString error;
    {
        // The scope ends the limit before the checks below, so their reads and the fixture's
        // cleanup run without it.
        const FileSizeLimit limit(100 * 1024);
        EXPECT_FALSE(copyFileIntoFolder(source, into, &error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readBytes(copied()), QByteArray("the old backup"));
    EXPECT_EQ(folderEntries(into), QStringList { QStringLiteral("appt.bak") });
}

// A scratch copy (into the private temporary folder) skips the flushes only:
// it still replaces the old file whole or not at all.
TEST_F(FileCopyTest, AScratchCopyReplacesWholeOrLeavesTheOldFile)
{
    writeBytes(copied(), "the old copy");
    QString error;
    {
        const FileSizeLimit limit(100 * 1024);
        EXPECT_FALSE(copyFileIntoFolder(source, into, &error, FileDurability::Scratch));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readBytes(copied()), QByteArray("the old copy"));
    // Even the cheaper scratch mode must not leave a temporary next to the old file.
    EXPECT_EQ(folderEntries(into), QStringList { QStringLiteral("appt.bak") }) << "no partial file is left";

    // With the limit gone, the same scratch call now succeeds and replaces the old copy.
    ASSERT_TRUE(copyFileIntoFolder(source, into, &error, FileDurability::Scratch)) << error.toStdString();
    EXPECT_EQ(readBytes(copied()), content);
    EXPECT_EQ(folderEntries(into), QStringList { QStringLiteral("appt.bak") });
}

TEST_F(FileCopyTest, CarriesTheContentOnlyNotTheSourcesTimesOrPermissions)
{
    // An unusual mode such as 0751 would show if permissions were carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), 0751), 0);
    QFile sourceFile(source);
    ASSERT_TRUE(sourceFile.open(QIODevice::ReadWrite));
    const QDateTime longAgo(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    ASSERT_TRUE(sourceFile.setFileTime(longAgo, QFileDevice::FileModificationTime));
    sourceFile.close();

    ASSERT_TRUE(copyFileIntoFolder(source, into));

    const QFileInfo copy(copied());
    // A copy made now is far later than the source's old time plus ten years, so the source's time
    // was not copied.
    EXPECT_GT(copy.lastModified(), longAgo.addYears(10));
    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(copied()).constData(), &status), 0);
    // umask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A newly created file gets 0666 with the umask bits removed; for example, umask 022 gives
    // 0644.
    EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask) << "a new copy gets the default permissions";
}

TEST_F(FileCopyTest, RefusesWhatItCannotCopy)
{
    writeBytes(path(QStringLiteral("a-file")), "x");
    // Makes a folder with the copy's name inside "blocked", so copying into "blocked" must refuse
    // instead of replacing that folder.
    makeDir(QStringLiteral("blocked/appt.bak"));
    const struct {
        const char* why;
        QString source;
        QString folder;
    } cases[] = {
        { "a missing source", from + QStringLiteral("/todo.bak"), into },
        { "a source that is a folder", from, into },
        { "a missing folder", source, path(QStringLiteral("missing")) },
        { "no folder at all", source, QString() },
        { "a folder that is a file", source, path(QStringLiteral("a-file")) },
        { "a folder in the way of the copy", source, path(QStringLiteral("blocked")) },
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(copyFileIntoFolder(c.source, c.folder, &error)) << c.why;
        EXPECT_FALSE(error.isEmpty()) << c.why;
    }
    // None of the refused cases may write anything into "into".
    EXPECT_TRUE(folderEntries(into).isEmpty());
    // The folder standing where the copy would go must survive the refusal.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("blocked/appt.bak"))).isDir());
}

TEST_F(FileCopyTest, CopyingAFileIntoItsOwnFolderKeepsIt)
{
    // Source and target are the same path, so the copy must not truncate the file it is reading.
    ASSERT_TRUE(copyFileIntoFolder(source, from));
    EXPECT_EQ(readBytes(source), content);
    EXPECT_EQ(folderEntries(from), QStringList { QStringLiteral("appt.bak") });
}

} // namespace
} // namespace corvane::test
