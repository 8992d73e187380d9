#include "settings/IniDocument.h"

#include "SettingsTestHelpers.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

std::string text(const IniDocument& document)
{
    return document.serialise().toStdString();
}

TEST(IniDocument, FindsSectionsAndKeysWithoutRegardToCase)
{
    const auto document = IniDocument::parse("[Corvane]\nPrimary Folder=/data/almanor/\n"
                                             "[Recent File List]\nLastUsedSource=/home\n");
    EXPECT_EQ(document.value("corvane", "PRIMARY FOLDER"), "/data/almanor/");
    EXPECT_EQ(document.value("RECENT file LIST", "lastusedsource"), "/home");
    EXPECT_FALSE(document.value("Corvane", "LastUsedSource").has_value()) << "keys belong to their section";
    EXPECT_FALSE(document.value("Recent", "LastUsedSource").has_value());
    EXPECT_FALSE(document.value("Corvane", "Primary").has_value());
}

TEST(IniDocument, AFreshDocumentListsKeysInTheOrderWritten)
{
    IniDocument document;
    document.setValue("Corvane", "Primary Folder", "/data/primary/");
    document.setValue("Corvane", "Secondary Folder", "ftp://sam:secret@127.0.0.1/backups");
    document.setValue("Corvane", "Appointments", "1");
    document.setValue("Corvane", "ToDo Items", "0");
    document.setValue("Corvane", "Telephone Book", "1");
    EXPECT_EQ(text(document),
        "[Corvane]\n"
        "Primary Folder=/data/primary/\n"
        "Secondary Folder=ftp://sam:secret@127.0.0.1/backups\n"
        "Appointments=1\n"
        "ToDo Items=0\n"
        "Telephone Book=1\n");
}

TEST(IniDocument, AChangeTouchesOnlyItsOwnLine)
{
    const QByteArray original = "; written by hand\n"
                                "[Other]\n"
                                "Primary Folder=keep me\n"
                                "\n"
                                "[CORVANE]\n"
                                "# a comment inside\n"
                                "primary folder = /old/\n"
                                "Odd line without equals\n"
                                "Appointments=1\n"
                                "\n"
                                "[Last]\n"
                                "x=y\n";
    auto document = IniDocument::parse(original);
    document.setValue("Corvane", "Primary Folder", "/new/");
    document.setValue("Corvane", "ToDo Items", "0");
    document.setValue("Corvane", "Telephone Book", "1");
    document.setValue("Fresh", "Key", "v");
    document.setValue("last", "z", "w");
    EXPECT_EQ(text(document),
        "; written by hand\n"
        "[Other]\n"
        "Primary Folder=keep me\n"
        "\n"
        "[CORVANE]\n"
        "# a comment inside\n"
        "primary folder=/new/\n"
        "Odd line without equals\n"
        "Appointments=1\n"
        "ToDo Items=0\n"
        "Telephone Book=1\n"
        "\n"
        "[Last]\n"
        "x=y\n"
        "z=w\n"
        "[Fresh]\n"
        "Key=v\n");
}

TEST(IniDocument, ValuesRoundTripWhateverTheyHold)
{
    const QString values[] = {
        QString(),
        QStringLiteral("ftp://sam:p@ss:w0rd@127.0.0.1:2121/dir/sub"),
        QStringLiteral("a=b=c"),
        QStringLiteral("semi;colon # hash"),
        QStringLiteral("  leading blanks"),
        QStringLiteral("trailing blanks  "),
        QStringLiteral("\ttab\t"),
        QStringLiteral(" "),
        QStringLiteral("\"quoted\""),
        QStringLiteral("'single'"),
        QStringLiteral("\""),
        QStringLiteral("\"half"),
        QStringLiteral("\" mixed'"),
        QStringLiteral("[not a section]"),
        QStringLiteral("Grüße, 東京 😀"),
        QStringLiteral("36892,5416667"),
    };
    IniDocument document;
    for (const QString& value : values)
        document.setValue("A123@T456", "Value " + QString::number(&value - values), value);
    const auto reread = IniDocument::parse(document.serialise());
    for (const QString& value : values) {
        EXPECT_EQ(reread.value("a123@t456", "value " + QString::number(&value - values)), value) << value.toStdString();
    }
}

TEST(IniDocument, PlainValuesStayReadableInTheFile)
{
    IniDocument document;
    document.setValue("Recent File List", "LastUsedDest", "ftp://sam:secret@127.0.0.1/a b");
    document.setValue("Recent File List", "Padded", " x ");
    EXPECT_EQ(text(document),
        "[Recent File List]\n"
        "LastUsedDest=ftp://sam:secret@127.0.0.1/a b\n"
        "Padded=\" x \"\n");
}

TEST(IniDocument, ALineBreakCannotPlantAnotherKeyOrSection)
{
    IniDocument document;
    document.setValue("Corvane", "Primary Folder", "/x\n[Evil]\r\nKey=1");
    document.setValue("Corvane\n[Evil2]", "Key\nKey2=2", "v");
    const auto reread = IniDocument::parse(document.serialise());
    EXPECT_EQ(reread.value("Corvane", "Primary Folder"), "/x [Evil]  Key=1");
    EXPECT_FALSE(reread.value("Evil", "Key").has_value());
    EXPECT_FALSE(reread.value("Evil2", "Key").has_value());
    EXPECT_EQ(document.serialise().count('\n'), 4);
}

TEST(IniDocument, ReadsHandWrittenFilesAsTheProfileCallsDo)
{
    const auto document = IniDocument::parse("Global=before any section\n"
                                             "  [ Spaced ]  \n"
                                             "  key one  =  value one  \n"
                                             "quoted=\"  kept  \"\n"
                                             "single='x'\n"
                                             ";commented=no\n"
                                             "#hashed=no\n"
                                             "empty=\n"
                                             "=no key\n"
                                             "[spaced]\n"
                                             "second=ignored: only the first section counts\n");
    EXPECT_EQ(document.value("Spaced", "key one"), "value one");
    EXPECT_EQ(document.value("Spaced", "quoted"), "  kept  ");
    EXPECT_EQ(document.value("Spaced", "single"), "x");
    EXPECT_EQ(document.value("Spaced", "empty"), "");
    EXPECT_FALSE(document.value("Spaced", ";commented").has_value());
    EXPECT_FALSE(document.value("Spaced", "#hashed").has_value());
    EXPECT_FALSE(document.value("Spaced", "").has_value());
    EXPECT_FALSE(document.value("Spaced", "second").has_value());
    EXPECT_FALSE(document.value("", "Global").has_value());
}

TEST(IniDocument, KeepsLineEndingsByteOrderMarkAndForeignBytes)
{
    const QByteArray crlf = "\xEF\xBB\xBF[Corvane]\r\nLatin1=caf\xE9\r\nPrimary Folder=C:\\old\r\n";
    auto document = IniDocument::parse(crlf);
    EXPECT_EQ(document.value("Corvane", "Primary Folder"), "C:\\old") << "no carriage return in the value";
    document.setValue("Corvane", "Primary Folder", "/new");
    document.setValue("Corvane", "Appointments", "1");
    EXPECT_EQ(document.serialise(),
        QByteArray("\xEF\xBB\xBF[Corvane]\r\nLatin1=caf\xE9\r\nPrimary Folder=/new\r\nAppointments=1\r\n"));
}

TEST(IniDocument, EmptyAndBlankTextsParse)
{
    EXPECT_EQ(IniDocument::parse("").serialise(), "");
    EXPECT_EQ(IniDocument::parse("\n").serialise(), "\n");
    EXPECT_EQ(IniDocument::parse("[S]\nk=v").serialise(), "[S]\nk=v\n");
    auto document = IniDocument::parse("[S]\n\n\n");
    document.setValue("S", "k", "v");
    EXPECT_EQ(document.serialise(), "[S]\nk=v\n\n\n");
}

TEST(IniDocument, EmptyNamesAreNotWritten)
{
    IniDocument document;
    document.setValue("", "key", "v");
    document.setValue("Section", " ", "v");
    EXPECT_EQ(document.serialise(), "");
}

} // namespace
} // namespace corvane
