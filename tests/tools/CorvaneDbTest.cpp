#include "ToolRunner.h"

#include "engine/RecordEngine.h"
#include "support/IsolatedTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace corvane::test {
namespace {

class CorvaneDbTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        ASSERT_TRUE(QFile::exists(corvaneDbPath())) << "build the corvane-db target first";
    }

    QString created(
        const QString& set = QStringLiteral("appointments"), const QString& name = QStringLiteral("~appt.isd"))
    {
        const auto file = path(name);
        const auto run = runCorvaneDb({ QStringLiteral("create"), file, set });
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return file;
    }

    ToolRun importText(const QString& file, const QByteArray& json)
    {
        return runCorvaneDb({ QStringLiteral("import"), file, QStringLiteral("-") }, json);
    }

    QJsonObject exported(const QString& file)
    {
        const auto run = runCorvaneDb({ QStringLiteral("export"), file });
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return QJsonDocument::fromJson(run.out).object();
    }

    static QByteArray bytesOf(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void writeFile(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

const QByteArray Sample = R"({
  "records": [
    {"key": "1002", "fields": {"1": "2024-05-02", "5": "Dentist", "6": "45414.5", "7": "Zahnarzt \u00e4\u00f6\u00fc"}},
    {"key": "1001", "fields": {"5": "Team meeting", "6": "45400.25", "9": "15"}},
    {"key": "B7", "fields": {}}
  ],
  "dictionary": {"ID": "A17", "Write": "s3cret", "~999": "45000.5|Old meeting"}
})";

TEST_F(CorvaneDbTest, ImportedRecordsExportInKeyOrderAndRoundTrip)
{
    const auto file = created();
    const auto imported = importText(file, Sample);
    ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();

    const auto document = exported(file);
    const auto records = document.value(QStringLiteral("records")).toArray();
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0].toObject().value(QStringLiteral("key")).toString(), QStringLiteral("1001"));
    EXPECT_EQ(records[1].toObject().value(QStringLiteral("key")).toString(), QStringLiteral("1002"));
    EXPECT_EQ(records[2].toObject().value(QStringLiteral("key")).toString(), QStringLiteral("B7"));
    const auto dentist = records[1].toObject().value(QStringLiteral("fields")).toObject();
    EXPECT_EQ(dentist.value(QStringLiteral("7")).toString(), QString::fromUtf8("Zahnarzt \xc3\xa4\xc3\xb6\xc3\xbc"));
    EXPECT_EQ(dentist.keys(), QStringList({ "1", "5", "6", "7" }));
    EXPECT_TRUE(records[2].toObject().value(QStringLiteral("fields")).toObject().isEmpty());
    const auto dictionary = document.value(QStringLiteral("dictionary")).toObject();
    EXPECT_EQ(dictionary.value(QStringLiteral("~999")).toString(), QStringLiteral("45000.5|Old meeting"));
    EXPECT_EQ(dictionary.size(), 3);

    // What export writes, import reads back to the same database content.
    const auto copy = created(QStringLiteral("appointments"), QStringLiteral("copy.isd"));
    const auto reimported = importText(copy, QJsonDocument(document).toJson());
    ASSERT_EQ(reimported.exitCode, 0) << reimported.err.toStdString();
    EXPECT_EQ(exported(copy), document);
}

TEST_F(CorvaneDbTest, ImportAddsOrReplacesAndReadsAFile)
{
    const auto file = created();
    ASSERT_EQ(importText(file, Sample).exitCode, 0);
    const auto update = path(QStringLiteral("update.json"));
    writeFile(update, R"json({"records":[{"key":"1001","fields":{"5":"Team meeting (moved)","6":"45402.5"}},
                                      {"key":"1003","fields":{"5":"Lunch"}}],
                          "dictionary":{"Write":""}})json");
    const auto run = runCorvaneDb({ QStringLiteral("import"), file, update });
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const auto records = exported(file).value(QStringLiteral("records")).toArray();
    ASSERT_EQ(records.size(), 4);
    const auto replaced = records[0].toObject().value(QStringLiteral("fields")).toObject();
    EXPECT_EQ(replaced.value(QStringLiteral("5")).toString(), QStringLiteral("Team meeting (moved)"));
    EXPECT_FALSE(replaced.contains(QStringLiteral("9"))) << "a replaced record holds only its new fields";
    const auto dict = runCorvaneDb({ QStringLiteral("dict"), file, QStringLiteral("Write") });
    EXPECT_EQ(dict.exitCode, 0);
    EXPECT_EQ(dict.out, "\n");
}

struct RejectedImport {
    const char* fault;
    QByteArray json;
    const char* message; // part of what the tool must say
};

class RejectedImportTest : public CorvaneDbTest, public ::testing::WithParamInterface<RejectedImport> { };

TEST_P(RejectedImportTest, FailsWithAReasonAndWritesNothing)
{
    const auto file = created();
    ASSERT_EQ(importText(file, Sample).exitCode, 0);
    const auto before = bytesOf(file);
    const auto run = importText(file, GetParam().json);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(GetParam().message)) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("nothing imported")) << run.err.toStdString();
    EXPECT_EQ(bytesOf(file), before);
}

INSTANTIATE_TEST_SUITE_P(Faults, RejectedImportTest,
    ::testing::Values(RejectedImport { "MalformedJson", R"({"records":[{"key":"1"})", "not valid JSON" },
        RejectedImport { "NotAnObject", R"([1, 2])", "must be an object" },
        RejectedImport { "UnknownMember", R"({"record":[]})", "unknown member \"record\"" },
        RejectedImport { "RecordsNotAnArray", R"({"records":{"key":"1"}})", "\"records\" must be an array" },
        RejectedImport { "EmptyKey", R"({"records":[{"key":"","fields":{"5":"x"}}]})", "non-empty text" },
        RejectedImport { "MissingKey", R"({"records":[{"fields":{"5":"x"}}]})", "non-empty text" },
        RejectedImport { "NumberKey", R"({"records":[{"key":1001}]})", "non-empty text" },
        RejectedImport { "FieldOfAnotherLayout", R"({"records":[{"key":"1","fields":{"10":"x"}}]})",
            "field \"10\" is not a field of appointments" },
        RejectedImport {
            "FieldNumberWithLeadingZero", R"({"records":[{"key":"1","fields":{"06":"x"}}]})", "field \"06\"" },
        RejectedImport { "FieldName", R"({"records":[{"key":"1","fields":{"Subject":"x"}}]})", "field \"Subject\"" },
        RejectedImport { "FieldNotText", R"({"records":[{"key":"1","fields":{"6":45000.5}}]})", "must be a text" },
        RejectedImport { "GoodRecordThenBadOne",
            R"({"records":[{"key":"2000","fields":{"5":"fine"}},{"key":"2001","fields":{"0":"x"}}]})",
            "record 2 (key 2001)" },
        RejectedImport { "DictionaryValueNotText", R"({"dictionary":{"ID":17}})", "entry \"ID\" must be a text" },
        RejectedImport { "EmptyDictionaryName", R"({"dictionary":{"":"x"}})", "must not be empty" }),
    [](const auto& info) { return std::string(info.param.fault); });

TEST_F(CorvaneDbTest, GetDeleteAndDictWorkOnSingleEntries)
{
    const auto file = created();
    ASSERT_EQ(importText(file, Sample).exitCode, 0);

    const auto got = runCorvaneDb({ QStringLiteral("get"), file, QStringLiteral("1001") });
    ASSERT_EQ(got.exitCode, 0);
    const auto record = QJsonDocument::fromJson(got.out).object();
    EXPECT_EQ(record.value(QStringLiteral("key")).toString(), QStringLiteral("1001"));
    EXPECT_EQ(
        record.value(QStringLiteral("fields")).toObject().value(QStringLiteral("9")).toString(), QStringLiteral("15"));

    EXPECT_EQ(runCorvaneDb({ QStringLiteral("delete"), file, QStringLiteral("1001") }).exitCode, 0);
    const auto gone = runCorvaneDb({ QStringLiteral("get"), file, QStringLiteral("1001") });
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_TRUE(gone.err.contains("no record with key \"1001\"")) << gone.err.toStdString();
    EXPECT_EQ(runCorvaneDb({ QStringLiteral("delete"), file, QStringLiteral("1001") }).exitCode, 1);

    EXPECT_EQ(
        runCorvaneDb({ QStringLiteral("dict"), file, QStringLiteral("Owner"), QStringLiteral("Anna Berg") }).exitCode,
        0);
    const auto read = runCorvaneDb({ QStringLiteral("dict"), file, QStringLiteral("Owner") });
    EXPECT_EQ(read.exitCode, 0);
    EXPECT_EQ(read.out, "Anna Berg\n");
    const auto absent = runCorvaneDb({ QStringLiteral("dict"), file, QStringLiteral("Nothing") });
    EXPECT_EQ(absent.exitCode, 1);
    EXPECT_TRUE(absent.err.contains("no dictionary entry \"Nothing\"")) << absent.err.toStdString();
    const auto listed = runCorvaneDb({ QStringLiteral("dict"), file });
    EXPECT_EQ(listed.exitCode, 0);
    const auto entries = QJsonDocument::fromJson(listed.out).object();
    EXPECT_EQ(entries.keys(), QStringList({ "ID", "Owner", "Write", "~999" }));
}

struct BadUsage {
    const char* fault;
    QStringList arguments;
};

class BadUsageTest : public CorvaneDbTest, public ::testing::WithParamInterface<BadUsage> { };

TEST_P(BadUsageTest, ExitsWithTwoAndShowsTheUsage)
{
    // Arguments naming files refer to the test folder; none is touched.
    QStringList arguments;
    for (const auto& argument : GetParam().arguments)
        arguments << (argument == QLatin1String("FILE") ? path(QStringLiteral("~appt.isd")) : argument);
    const auto run = runCorvaneDb(arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.startsWith("corvane-db: ")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Usage:\n  corvane-db create FILE SET\n")) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("~appt.isd"))));
}

INSTANTIATE_TEST_SUITE_P(Faults, BadUsageTest,
    ::testing::Values(BadUsage { "NoCommand", {} }, BadUsage { "UnknownCommand", { "list", "FILE" } },
        BadUsage { "CreateWithoutSet", { "create", "FILE" } },
        BadUsage { "CreateUnknownSet", { "create", "FILE", "notes" } },
        BadUsage { "ImportWithoutInput", { "import", "FILE" } },
        BadUsage { "ExportTwoFiles", { "export", "FILE", "FILE" } }, BadUsage { "GetWithoutKey", { "get", "FILE" } },
        BadUsage { "GetEmptyKey", { "get", "FILE", "" } }, BadUsage { "DeleteEmptyKey", { "delete", "FILE", "" } },
        BadUsage { "DictTooMany", { "dict", "FILE", "a", "b", "c" } },
        BadUsage { "DictEmptyName", { "dict", "FILE", "" } }, BadUsage { "StampNotAMoment", { "stamp", "yesterday" } },
        BadUsage { "StampDateOnly", { "stamp", "2024-05-02" } },
        BadUsage { "StampNoSuchDay", { "stamp", "2001-02-29 10:00:00" } },
        BadUsage { "StampNoSuchTime", { "stamp", "2001-03-25 24:00:00" } },
        BadUsage { "StampTwoMoments", { "stamp", "2024-05-02 10:00:00", "2024-05-02 11:00:00" } },
        BadUsage { "DemoWithoutDir", { "demo" } }),
    [](const auto& info) { return std::string(info.param.fault); });

TEST_F(CorvaneDbTest, HelpAndVersionAnswerOnStandardOutput)
{
    const auto help = runCorvaneDb({ QStringLiteral("--help") });
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();
    for (const char* command : { "create", "import", "export", "get", "delete", "dict", "stamp", "demo" })
        EXPECT_TRUE(help.out.contains(QByteArray("\n  corvane-db ") + command + ' ')) << command;

    const auto version = runCorvaneDb({ QStringLiteral("--version") });
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QByteArray("corvane-db " CORVANE_VERSION "\n"));
}

// Help is asked for wherever --help or -h stands: the command then prints
// its own help and changes nothing, neither in the current folder (where
// "demo --help" would lay out a demo in a folder named "--help") nor in the
// settings.
TEST_F(CorvaneDbTest, EveryCommandAnswersHelpAndWritesNothing)
{
    const QString here = makeDir(QStringLiteral("here"));
    const QString file = path(QStringLiteral("here/~appt.isd"));
    const struct {
        QStringList arguments;
        const char* usage;
    } cases[] = {
        { { "demo", "--help" }, "Usage:\n  corvane-db demo DIR\n" },
        { { "demo", "-h" }, "Usage:\n  corvane-db demo DIR\n" },
        { { "demo", here, "--help" }, "Usage:\n  corvane-db demo DIR\n" },
        { { "--help", "demo", here }, "Usage:\n  corvane-db demo DIR\n" },
        { { "help", "demo" }, "Usage:\n  corvane-db demo DIR\n" },
        { { "create", file, "appointments", "-h" }, "Usage:\n  corvane-db create FILE SET\n" },
        { { "import", file, "-", "--help" }, "Usage:\n  corvane-db import FILE JSONFILE\n" },
        { { "export", "--help" }, "Usage:\n  corvane-db export FILE\n" },
        { { "get", file, "1", "--help" }, "Usage:\n  corvane-db get FILE KEY\n" },
        { { "delete", file, "1", "-h" }, "Usage:\n  corvane-db delete FILE KEY\n" },
        { { "dict", file, "ID", "X1", "--help" }, "Usage:\n  corvane-db dict FILE [NAME [VALUE]]\n" },
        { { "stamp", "--help" }, "Usage:\n  corvane-db stamp" },
        { { "-h" }, "Usage:\n  corvane-db create FILE SET\n" },
    };
    for (const auto& c : cases) {
        const auto run = runCorvaneDb(c.arguments, {}, QProcessEnvironment::systemEnvironment(), here);
        const std::string shown = c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(run.exitCode, 0) << shown;
        EXPECT_TRUE(run.out.startsWith(c.usage)) << shown << "\n" << run.out.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << shown << "\n" << run.err.toStdString();
    }
    EXPECT_EQ(QDir(here).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_FALSE(QFileInfo::exists(configHome() + QStringLiteral("/Corvane/Corvane.ini")));

    // An option no command knows is bad usage, never a folder's name; after
    // "--" a dash begins a plain word.
    const auto unknown = runCorvaneDb({ "demo", "-x" }, {}, QProcessEnvironment::systemEnvironment(), here);
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.startsWith("corvane-db: unknown option \"-x\"\n")) << unknown.err.toStdString();
    EXPECT_EQ(QDir(here).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    const auto created
        = runCorvaneDb({ "create", "--", "-h.isd", "todo" }, {}, QProcessEnvironment::systemEnvironment(), here);
    EXPECT_EQ(created.exitCode, 0) << created.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(here + QStringLiteral("/-h.isd")));
}

TEST_F(CorvaneDbTest, FailuresExitWithOneAndSayWhy)
{
    const auto file = created();
    ASSERT_EQ(importText(file, Sample).exitCode, 0);
    const auto text = path(QStringLiteral("notes.isd"));
    writeFile(text, "Dentist on Monday\n");
    const auto locked = path(QStringLiteral("locked.isd"));
    ASSERT_EQ(runCorvaneDb({ QStringLiteral("create"), locked, QStringLiteral("todo") }).exitCode, 0);
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner));

    const struct {
        QStringList arguments;
        const char* message;
    } cases[] = {
        { { "create", file, "appointments" }, "a file is in the way" },
        { { "export", path(QStringLiteral("missing.isd")) }, "not a Corvane database" },
        { { "export", text }, "not a Corvane database" },
        { { "get", text, "1" }, "not a Corvane database" },
        { { "import", file, path(QStringLiteral("missing.json")) }, "cannot read" },
        { { "import", locked, "-" }, "read-only or in use" },
        { { "delete", locked, "1" }, "read-only or in use" },
        { { "dict", locked, "ID", "T1" }, "read-only or in use" },
        { { "create", path(QStringLiteral("no/such/folder/x.isd")), "phone" }, "cannot create" },
    };
    for (const auto& c : cases) {
        const auto run = runCorvaneDb(c.arguments, "{}");
        EXPECT_EQ(run.exitCode, 1) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
    EXPECT_EQ(runCorvaneDb({ QStringLiteral("dict"), locked }).exitCode, 0) << "a read-only file can still be read";
}

TEST_F(CorvaneDbTest, BytesThatAreNotUtf8AreReportedNotMangled)
{
    // The engine takes any bytes; JSON can only carry text.
    const auto file = created();
    {
        RecordEngine engine;
        EngineHandle handle = 0;
        ASSERT_EQ(engine.VmxOpen(QFile::encodeName(file).toStdString(), 0, Vmx::OpenReadWrite, handle), Vmx::Ok);
        RecordData data;
        ASSERT_EQ(RecordEngine::VmxStoreField(data, 7, "caf\xe9"), Vmx::Ok); // Latin-1, not UTF-8
        ASSERT_EQ(engine.VmxPut(handle, "1001", data, Vmx::PutAddOrReplace), Vmx::Ok);
        ASSERT_EQ(engine.VmxWriteDict(handle, "Owner", "J\xfcrgen"), Vmx::Ok);
    }
    const struct {
        QStringList arguments;
        const char* message;
    } cases[] = {
        { { "export", file }, "field 7 is not UTF-8 text" },
        { { "get", file, "1001" }, "field 7 is not UTF-8 text" },
        { { "dict", file }, "not UTF-8 text" },
        { { "dict", file, "Owner" }, "not UTF-8 text" },
    };
    for (const auto& c : cases) {
        const auto run = runCorvaneDb(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
}

TEST_F(CorvaneDbTest, StampIsTheLocalMomentAsUtcDaysInTheUsersNumberFormat)
{
    const struct {
        const char* zone;
        const char* locale;
        const char* moment;
        QByteArray stamp;
    } cases[] = {
        { "UTC0", "C", "2024-01-01 12:00:00", "45292.5\n" },
        { "CET-1CEST,M3.5.0,M10.5.0/3", "C", "2024-07-01 14:00:00", "45474.5\n" }, // summer: UTC+2
        { "CET-1CEST,M3.5.0,M10.5.0/3", "C", "2024-01-01 13:00:00", "45292.5\n" }, // winter: UTC+1
        { "UTC0", "de_DE.UTF-8", "2024-01-01 18:00:00", "45292,75\n" },
        // The hour the clock skips on 2001-03-25: 02:00 is the daylight start
        // itself (standard offset), 02:30 lies after it (daylight offset).
        { "Europe/Berlin", "C", "2001-03-25 02:00:00", "36975.0416667\n" },
        { "Europe/Berlin", "C", "2001-03-25 02:30:00", "36975.0208333\n" },
        { "CET-1CEST,M3.5.0,M10.5.0/3", "C", "2001-03-25 02:00:00", "36975.0416667\n" },
        { "CET-1CEST,M3.5.0,M10.5.0/3", "C", "2001-03-25 02:30:00", "36975.0208333\n" },
        { "CET-1CEST,M3.5.0,M10.5.0/3", "C", "2001-03-25 03:00:00", "36975.0416667\n" },
        // The hour the clock repeats on 2001-10-28 counts as daylight time
        // until 03:00, the standard start.
        { "Europe/Berlin", "C", "2001-10-28 02:30:00", "37192.0208333\n" },
    };
    for (const auto& c : cases) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TZ"), QString::fromLatin1(c.zone));
        env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(c.locale));
        const auto run = runCorvaneDb({ QStringLiteral("stamp"), QString::fromLatin1(c.moment) }, {}, env);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, c.stamp) << c.zone << " " << c.locale << " " << c.moment;
    }
    const auto now = runCorvaneDb({ QStringLiteral("stamp") });
    EXPECT_EQ(now.exitCode, 0);
    bool isNumber = false;
    const double days
        = QString::fromUtf8(now.out).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&isNumber);
    EXPECT_TRUE(isNumber) << now.out.toStdString();
    EXPECT_GT(days, 45292.0) << "now is after 2024";
}

} // namespace
} // namespace corvane::test
