#include "settings/IniFile.h"
#include "settings/FileTitle.h"

#include "SettingsTestHelpers.h"
#include "support/IsolatedTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvane {
namespace {

class IniFileTest : public test::IsolatedTest {
protected:
    QByteArray contents(const QString& file) const
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        return f.readAll();
    }

    void writeRaw(const QString& file, const QByteArray& data) const
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    // Everything in the folder: a leftover temporary file would show here.
    QStringList folderEntries(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

TEST_F(IniFileTest, MissingFileSectionOrKeyGivesTheDefault)
{
    const QString file = path(QStringLiteral("weekly.sync"));
    EXPECT_EQ(ReadIniValue(file, "Corvane", "Appointments", "1"), "1");
    EXPECT_FALSE(QFileInfo::exists(file)) << "reading never creates the file";
    writeRaw(file, "[Corvane]\nPrimary Folder=/p\nToDo Items=\n");
    EXPECT_EQ(ReadIniValue(file, "Other", "Primary Folder", "d"), "d");
    EXPECT_EQ(ReadIniValue(file, "Corvane", "Appointments", "1"), "1");
    EXPECT_EQ(ReadIniValue(file, "corvane", "primary folder", "d"), "/p");
    EXPECT_EQ(ReadIniValue(file, "Corvane", "ToDo Items", "1"), "") << "present but empty is not missing";
    EXPECT_EQ(ReadIniValue(QString(), "Corvane", "Appointments", "1"), "1");
}

TEST_F(IniFileTest, SavesThePageIntoAFreshFileInOrder)
{
    const QString file = path(QStringLiteral("fresh.sync"));
    EXPECT_TRUE(WriteIniValue(file, "Corvane", "Primary Folder", "/data/primary/"));
    EXPECT_TRUE(WriteIniValue(file, "Corvane", "Secondary Folder", "ftp://sam:secret@127.0.0.1/dir"));
    EXPECT_TRUE(WriteIniValue(file, "Corvane", "Appointments", "1"));
    EXPECT_TRUE(WriteIniValue(file, "Corvane", "ToDo Items", "0"));
    EXPECT_TRUE(WriteIniValue(file, "Corvane", "Telephone Book", "1"));
    EXPECT_EQ(contents(file),
        "[Corvane]\n"
        "Primary Folder=/data/primary/\n"
        "Secondary Folder=ftp://sam:secret@127.0.0.1/dir\n"
        "Appointments=1\n"
        "ToDo Items=0\n"
        "Telephone Book=1\n");
    EXPECT_EQ(ReadIniValue(file, "Corvane", "Secondary Folder", ""), "ftp://sam:secret@127.0.0.1/dir");
}

TEST_F(IniFileTest, SavingOverAFileKeepsItsOtherSectionsAndReplacesInPlace)
{
    const QString file = path(QStringLiteral("existing.sync"));
    writeRaw(file,
        "[Notes]\nwho=me\n\n"
        "[CORVANE]\nAPPOINTMENTS=0\nPrimary Folder=/old\n\n"
        "[Tail]\nx=1\n");
    EXPECT_TRUE(WriteIniValue(file, "Corvane", "Primary Folder", "/new"));
    EXPECT_TRUE(WriteIniValue(file, "Corvane", "Appointments", "1"));
    EXPECT_TRUE(WriteIniValue(file, "Corvane", "Telephone Book", "1"));
    EXPECT_EQ(contents(file),
        "[Notes]\nwho=me\n\n"
        "[CORVANE]\nAPPOINTMENTS=1\nPrimary Folder=/new\nTelephone Book=1\n\n"
        "[Tail]\nx=1\n");
}

TEST_F(IniFileTest, LongValuesAreSavedAndReadBackWhole)
{
    const QString file = path(QStringLiteral("long.sync"));
    const QString folder300 = QStringLiteral("/") + QString(298, QLatin1Char('f')) + QStringLiteral("/");
    ASSERT_EQ(folder300.size(), 300);
    EXPECT_TRUE(WriteIniValue(file, "Corvane", "Primary Folder", folder300));
    EXPECT_TRUE(contents(file).contains("Primary Folder=" + folder300.toUtf8() + "\n")) << "one plain line";
    EXPECT_EQ(ReadIniValue(file, "Corvane", "Primary Folder", ""), folder300);
    EXPECT_EQ(ReadIniValue(file, "Corvane", "Missing", QString(90, QLatin1Char('d'))), QString(90, QLatin1Char('d')));

    // A character of two UTF-16 units across the old 80-character mark.
    const QString emoji = QString(79, QLatin1Char('e')) + QStringLiteral("😀tail");
    EXPECT_TRUE(WriteIniValue(file, "Corvane", "Emoji", emoji));
    EXPECT_EQ(ReadIniValue(file, "Corvane", "Emoji", ""), emoji);
}

TEST_F(IniFileTest, WritesAtomicallyForTheOwnerOnlyInUtf8)
{
    const QString file = path(QStringLiteral("private.sync"));
    writeRaw(file, "[Corvane]\nx=1\n");
    ASSERT_EQ(::chmod(file.toLocal8Bit().constData(), 0644), 0);
    EXPECT_TRUE(WriteIniValue(file, "Corvane", "Secondary Folder", QStringLiteral("ftp://jörg:pässwort@127.0.0.1/")));
    EXPECT_EQ(test::modeOf(file), 0600);
    EXPECT_TRUE(contents(file).contains("Secondary Folder=ftp://j\xC3\xB6rg:p\xC3\xA4sswort@127.0.0.1/"));
    EXPECT_EQ(folderEntries(workDir()), QStringList { QStringLiteral("private.sync") });

    const QString fresh = path(QStringLiteral("fresh.sync"));
    EXPECT_TRUE(WriteIniValue(fresh, "Corvane", "a", "b"));
    EXPECT_EQ(test::modeOf(fresh), 0600);
}

TEST_F(IniFileTest, RelativePathsAreTakenFromTheCurrentFolder)
{
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(makeDir(QStringLiteral("here"))));
    const bool written = WriteIniValue(QStringLiteral("relative.sync"), "Corvane", "Primary Folder", "/p");
    const QString read = ReadIniValue(QStringLiteral("./relative.sync"), "Corvane", "Primary Folder", "");
    QDir::setCurrent(saved);
    EXPECT_TRUE(written);
    EXPECT_EQ(read, "/p");
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("here/relative.sync"))));
}

TEST_F(IniFileTest, AFileThatCannotBeWrittenIsReportedAndNothingIsLeftBehind)
{
    EXPECT_FALSE(WriteIniValue(path(QStringLiteral("no/such/folder/x.sync")), "Corvane", "a", "b"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("no"))));
    const QString folder = makeDir(QStringLiteral("a folder.sync"));
    EXPECT_FALSE(WriteIniValue(folder, "Corvane", "a", "b"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(WriteIniValue(QString(), "Corvane", "a", "b"));
    EXPECT_FALSE(WriteIniValue(path(QStringLiteral("x.sync")), "Corvane", "", "b"));
    EXPECT_FALSE(WriteIniValue(path(QStringLiteral("x.sync")), " ", "a", "b"));
    EXPECT_EQ(folderEntries(workDir()), QStringList { QStringLiteral("a folder.sync") });
}

TEST(FileTitleOf, IsTheTextAfterTheLastSeparator)
{
    struct Case {
        const char* path;
        const char* title;
    };
    const Case cases[] = {
        { "/home/sam/weekly.sync", "weekly.sync" },
        { "weekly.sync", "weekly.sync" },
        { "relative/dir/daily.sync", "daily.sync" },
        { "/home/sam/", "" },
        { "/", "" },
        { "", "" },
        { "C:\\Users\\sam\\weekly.sync", "C:\\Users\\sam\\weekly.sync" }, // a backslash is no separator here
        { "/mnt/odd\\name.sync", "odd\\name.sync" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileTitleOf(QString::fromUtf8(c.path)), QString::fromUtf8(c.title)) << c.path;
}

} // namespace
} // namespace corvane
