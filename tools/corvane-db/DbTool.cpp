/*
 * Runs corvane-db. run() splits the words into options and plain words, answers help and version
 * first, then dispatches the first plain word to one command method with the remaining words. Each
 * command checks its argument count and opens a database through the RecordEngine member with
 * openDatabase. It turns any result other than Ok into a message on standard error: failure()
 * exits with 1 and usageError() with 2. RecordJson helpers carry JSON both ways: import parses it
 * into records and dictionary entries, while export, get and dict print it indented on standard
 * output.
 */
#include "DbTool.h"

#include "DbDoc.h"
#include "DemoFolders.h"
#include "RecordJson.h"

#include "database/TimeStamps.h"
#include "engine/EngineResultText.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace corvane {

namespace {

// Keys, names and values reach the engine as UTF-8 bytes, which is what QString::toStdString
// produces.
std::string engineText(const QString& text)
{
    return text.toStdString();
}
// Paths use the file-system encoding from QFile::encodeName rather than UTF-8, so a name with
// non-ASCII characters opens the same file the system lists.
std::string enginePath(const QString& file)
{
    return QFile::encodeName(file).toStdString();
}

QString describe(EngineResult result)
{
    return QString::fromStdString(engineResultText(result));
}

// The argument counts a command accepts, the command name excluded.
bool countIn(const QStringList& args, qsizetype low, qsizetype high)
{
    return args.size() >= low && args.size() <= high;
}

// The name "-" reads all of standard input; any other name is opened as a file. On failure the
// message names the input and the device's reason, and nullopt is returned.
std::optional<QByteArray> readInput(const QString& name, QString& error)
{
    QFile input;
    // The comma expression sets the file name and then opens the file, so both branches yield the
    // result of one open call.
    const bool opened = name == QLatin1String("-") ? input.open(stdin, QIODevice::ReadOnly)
                                                   : (input.setFileName(name), input.open(QIODevice::ReadOnly));
    if (!opened) {
        error = QStringLiteral("cannot read ") + name + QStringLiteral(": ") + input.errorString();
        return std::nullopt;
    }
    return input.readAll();
}

// The words of a command line split into its options and its plain words.
// Words after "--" are plain, so a key or a folder may begin with a dash.
struct SplitWords {
    QStringList options;
    QStringList plain;
};

// The single word "-" stays plain because of the size check, which lets import read JSON from
// standard input. Only the first "--" ends the options; a later "--" becomes a plain word.
// Example: "get a.isd -- -5" gives no options and the plain words get, a.isd and -5.
SplitWords splitOptions(const QStringList& words)
{
    SplitWords split;
    bool optionsEnded = false;
    for (const QString& word : words) {
        if (!optionsEnded && word == QLatin1String("--"))
            optionsEnded = true;
        else if (!optionsEnded && word.size() > 1 && word.startsWith(QLatin1Char('-')))
            split.options.append(word);
        else
            split.plain.append(word);
    }
    return split;
}

bool asksForHelp(const QStringList& options)
{
    return options.contains(QLatin1String("--help")) || options.contains(QLatin1String("-h"));
}

} // namespace

DbTool::DbTool()
    : out_(stdout)
    , err_(stderr)
{
}

int DbTool::run(const QStringList& arguments)
{
    // Help and version are answered before any command runs, wherever they
    // stand: "demo --help" must not lay out a demo in a folder named "--help".
    const SplitWords words = splitOptions(arguments);
    // "help demo" asks for the help of demo, so the command name is then the second plain word.
    // "demo --help" finds demo as the first word.
    const bool helpWord = words.plain.value(0) == QLatin1String("help");
    const CommandDoc* command = findCommand(dbDoc(), words.plain.value(helpWord ? 1 : 0).toStdString());
    // Help takes precedence over everything, including --version and unknown options. If the named
    // command is unknown, the full program help is printed instead.
    if (helpWord || asksForHelp(words.options)) {
        out_ << QString::fromStdString(command ? helpText(dbDoc(), *command) : helpText(dbDoc()));
        return ExitSuccess;
    }
    if (words.options.contains(QLatin1String("--version"))) {
        out_ << QString::fromStdString(versionLine(dbDoc()));
        return ExitSuccess;
    }
    // Any dash word still left is neither help nor version. Only the first such word is named in
    // the message.
    if (!words.options.isEmpty())
        return usageError(QStringLiteral("unknown option \"") + words.options.first() + QLatin1Char('"'));
    if (words.plain.isEmpty())
        return usageError(QStringLiteral("no command given"));
    using Command = int (DbTool::*)(const QStringList&);
    // The table maps each command word to its handler through member-function pointers. The
    // handler receives the plain words after the command name, so each command's argument
    // positions start at 0.
    const std::pair<const char*, Command> commands[] = { { "create", &DbTool::create }, { "import", &DbTool::import },
        { "export", &DbTool::exportAll }, { "get", &DbTool::get }, { "delete", &DbTool::remove },
        { "dict", &DbTool::dict }, { "stamp", &DbTool::stamp }, { "demo", &DbTool::demo } };
    for (const auto& [name, handler] : commands)
        if (words.plain.first() == QLatin1String(name))
            return (this->*handler)(words.plain.mid(1));
    return usageError(QStringLiteral("unknown command \"") + words.plain.first() + QLatin1Char('"'));
}

// Prints the message, a blank line, the usage text and a hint, then flushes standard error so the
// text appears even if output is cut short. Returns 2, bad usage.
int DbTool::usageError(const QString& message)
{
    err_ << "corvane-db: " << message << "\n\n"
         << QString::fromStdString(usageText(dbDoc())) << "Try 'corvane-db --help' for more information.\n";
    err_.flush();
    return ExitUsage;
}

// Returns 1. Callers usually return its value directly, which ends the command.
int DbTool::failure(const QString& message)
{
    err_ << "corvane-db: " << message << "\n";
    err_.flush();
    return ExitFailure;
}

// The handle is filled by VmxOpen. Failure is already reported here, so callers just return
// ExitFailure without printing again.
bool DbTool::openDatabase(const QString& file, bool writable, EngineHandle& handle)
{
    const auto mode = writable ? Vmx::OpenReadWrite : Vmx::OpenReadOnly;
    const EngineResult result = engine_.VmxOpen(enginePath(file), 0, mode, handle);
    if (result != Vmx::Ok)
        failure(QStringLiteral("cannot open ") + file + QStringLiteral(": ") + describe(result));
    return result == Vmx::Ok;
}

void DbTool::printJson(const QJsonObject& object)
{
    out_ << QJsonDocument(object).toJson(QJsonDocument::Indented);
    out_.flush();
}

int DbTool::create(const QStringList& args)
{
    if (!countIn(args, 2, 2))
        return usageError(QStringLiteral("create needs FILE and SET"));
    // The SET name is checked before the engine is called, so a wrong SET never creates a file.
    const auto* layout = layoutNamed(args[1].toStdString());
    if (!layout)
        return usageError(
            QStringLiteral("unknown SET \"") + args[1] + QStringLiteral("\" (appointments, todo or phone)"));
    const EngineResult result = engine_.VmxCreate(enginePath(args[0]), layout->kind);
    if (result != Vmx::Ok)
        return failure(QStringLiteral("cannot create ") + args[0] + QStringLiteral(": ") + describe(result));
    return ExitSuccess;
}

int DbTool::import(const QStringList& args)
{
    if (!countIn(args, 2, 2))
        return usageError(QStringLiteral("import needs FILE and JSONFILE"));
    QString error;
    // The JSON is read before the database is opened, so an unreadable input leaves the database
    // untouched.
    const auto json = readInput(args[1], error);
    if (!json)
        return failure(error);
    EngineHandle handle = 0;
    if (!openDatabase(args[0], true, handle))
        return ExitFailure;
    // The kind starts as Appointments and is then asked from the open database. Parsing uses the
    // layout of that kind, so field numbers are checked against the file's own data set.
    DataSetKind kind = DataSetKind::Appointments;
    engine_.VmxDataSet(handle, kind);
    const auto content = parseImportDocument(*json, layoutOf(kind), error);
    if (!content)
        return failure(args[1] + QStringLiteral(": ") + error + QStringLiteral("; nothing imported"));

    // All puts and dictionary writes run in one batch. Each step runs only while every earlier
    // step returned Ok, so the first failure stops the rest and result keeps that first error.
    EngineResult result = engine_.VmxBeginBatch(handle);
    for (std::size_t i = 0; result == Vmx::Ok && i < content->records.size(); ++i)
        result = engine_.VmxPut(handle, content->records[i].first, content->records[i].second, Vmx::PutAddOrReplace);
    for (std::size_t i = 0; result == Vmx::Ok && i < content->dictionary.size(); ++i)
        result = engine_.VmxWriteDict(handle, content->dictionary[i].first, content->dictionary[i].second);
    if (result == Vmx::Ok)
        result = engine_.VmxCommitBatch(handle);
    if (result != Vmx::Ok) {
        // A failed put, dictionary write or commit rolls the whole batch back, which is why the
        // message can say nothing was imported.
        engine_.VmxRollbackBatch(handle);
        return failure(QStringLiteral("cannot import into ") + args[0] + QStringLiteral(": ") + describe(result)
            + QStringLiteral("; nothing imported"));
    }
    out_ << "imported " << content->records.size() << " records and " << content->dictionary.size()
         << " dictionary entries into " << args[0] << "\n";
    return ExitSuccess;
}

int DbTool::exportAll(const QStringList& args)
{
    if (!countIn(args, 1, 1))
        return usageError(QStringLiteral("export needs FILE"));
    EngineHandle handle = 0;
    if (!openDatabase(args[0], false, handle))
        return ExitFailure;
    QJsonArray records;
    QString error;
    std::string key;
    std::string recordKey;
    RecordData data;
    // VmxBOF positions the cursor before the first record, and each GetNext step yields the
    // following one.
    EngineResult result = engine_.VmxBOF(handle, 0);
    // The assignment inside the condition keeps the last result. EndOfRecords after the loop is
    // the normal end; any other result is a read error.
    while (
        result == Vmx::Ok && (result = engine_.VmxGet(handle, 0, Vmx::GetNext, key, {}, recordKey, data)) == Vmx::Ok) {
        const auto record = recordToJson(engine_, handle, recordKey, data, error);
        if (!record)
            return failure(args[0] + QStringLiteral(": ") + error);
        records.append(*record);
    }
    if (result != Vmx::EndOfRecords)
        return failure(QStringLiteral("cannot read ") + args[0] + QStringLiteral(": ") + describe(result));
    std::vector<std::pair<std::string, std::string>> entries;
    result = engine_.VmxListDict(handle, entries);
    if (result != Vmx::Ok)
        return failure(
            QStringLiteral("cannot read the dictionary of ") + args[0] + QStringLiteral(": ") + describe(result));
    const auto dictionary = dictionaryToJson(entries);
    if (!dictionary)
        return failure(args[0] + QStringLiteral(": a dictionary entry is not UTF-8 text"));
    // The printed object has the same two members, records and dictionary, that import reads.
    printJson({ { QStringLiteral("records"), records }, { QStringLiteral("dictionary"), *dictionary } });
    return ExitSuccess;
}

int DbTool::get(const QStringList& args)
{
    // An empty KEY is rejected as bad usage before the database is opened.
    if (!countIn(args, 2, 2) || args[1].isEmpty())
        return usageError(QStringLiteral("get needs FILE and a non-empty KEY"));
    EngineHandle handle = 0;
    if (!openDatabase(args[0], false, handle))
        return ExitFailure;
    std::string key = engineText(args[1]);
    std::string recordKey;
    RecordData data;
    const EngineResult result = engine_.VmxGet(handle, 0, Vmx::GetEqual, key, {}, recordKey, data);
    // A missing key gets its own message. Any other engine error is reported with the engine's
    // description.
    if (result == Vmx::NotFound)
        return failure(args[0] + QStringLiteral(" has no record with key \"") + args[1] + QLatin1Char('"'));
    if (result != Vmx::Ok)
        return failure(QStringLiteral("cannot read ") + args[0] + QStringLiteral(": ") + describe(result));
    QString error;
    const auto record = recordToJson(engine_, handle, recordKey, data, error);
    if (!record)
        return failure(args[0] + QStringLiteral(": ") + error);
    printJson(*record);
    return ExitSuccess;
}

int DbTool::remove(const QStringList& args)
{
    if (!countIn(args, 2, 2) || args[1].isEmpty())
        return usageError(QStringLiteral("delete needs FILE and a non-empty KEY"));
    EngineHandle handle = 0;
    // The database is opened writable because the record is deleted in place.
    if (!openDatabase(args[0], true, handle))
        return ExitFailure;
    const EngineResult result = engine_.VmxDelete(handle, engineText(args[1]));
    if (result == Vmx::NotFound)
        return failure(args[0] + QStringLiteral(" has no record with key \"") + args[1] + QLatin1Char('"'));
    if (result != Vmx::Ok)
        return failure(QStringLiteral("cannot delete from ") + args[0] + QStringLiteral(": ") + describe(result));
    return ExitSuccess;
}

int DbTool::dict(const QStringList& args)
{
    if (!countIn(args, 1, 3) || (args.size() >= 2 && args[1].isEmpty()))
        return usageError(QStringLiteral("dict needs FILE, and optionally a non-empty NAME and a VALUE"));
    EngineHandle handle = 0;
    // The database is opened writable only for the three-word form, which sets NAME to VALUE.
    // Reading one entry or listing all of them opens it read-only.
    if (!openDatabase(args[0], args.size() == 3, handle))
        return ExitFailure;
    if (args.size() == 3) {
        const EngineResult result = engine_.VmxWriteDict(handle, engineText(args[1]), engineText(args[2]));
        if (result != Vmx::Ok)
            return failure(QStringLiteral("cannot write to ") + args[0] + QStringLiteral(": ") + describe(result));
        return ExitSuccess;
    }
    if (args.size() == 2) {
        std::string value;
        // DictExact asks for the exact NAME, so a missing name returns NotFound.
        const EngineResult result = engine_.VmxReadDict(handle, engineText(args[1]), value, Vmx::DictExact);
        if (result == Vmx::NotFound)
            return failure(args[0] + QStringLiteral(" has no dictionary entry \"") + args[1] + QLatin1Char('"'));
        if (result != Vmx::Ok)
            return failure(QStringLiteral("cannot read ") + args[0] + QStringLiteral(": ") + describe(result));
        // A stored value that is not valid UTF-8 is refused rather than printed as garbled text.
        const auto text = utf8Text(value);
        if (!text)
            return failure(args[0] + QStringLiteral(": the entry is not UTF-8 text"));
        out_ << *text << "\n";
        return ExitSuccess;
    }
    std::vector<std::pair<std::string, std::string>> entries;
    const EngineResult result = engine_.VmxListDict(handle, entries);
    if (result != Vmx::Ok)
        return failure(QStringLiteral("cannot read ") + args[0] + QStringLiteral(": ") + describe(result));
    const auto listed = dictionaryToJson(entries);
    if (!listed)
        return failure(args[0] + QStringLiteral(": a dictionary entry is not UTF-8 text"));
    printJson(*listed);
    return ExitSuccess;
}

int DbTool::stamp(const QStringList& args)
{
    if (!countIn(args, 0, 1))
        return usageError(QStringLiteral("stamp takes at most one moment"));
    // With no argument, the stamp is taken for the current local time.
    QDateTime moment = QDateTime::currentDateTime();
    if (args.size() == 1) {
        // The clock fields alone, in no zone: a local time in the hour that a
        // clock change skips is still a moment, converted by the stamp rules.
        const QStringList parts = args[0].split(QLatin1Char(' '));
        // The argument must split on single spaces into exactly two parts. "12:00:00" alone, or a
        // date and time separated by two spaces, gives an invalid date or time and therefore a
        // usage error.
        const QDate date = parts.size() == 2 ? QDate::fromString(parts[0], QStringLiteral("yyyy-MM-dd")) : QDate();
        const QTime time = parts.size() == 2 ? QTime::fromString(parts[1], QStringLiteral("HH:mm:ss")) : QTime();
        // Tagging the fields as UTC keeps them exactly as typed, with no local conversion.
        // LocalToUtcStamp then reads them as local clock time.
        moment = QDateTime(date, time, Qt::UTC);
        if (!date.isValid() || !time.isValid())
            return usageError(
                QStringLiteral("\"") + args[0] + QStringLiteral("\" is not a moment YYYY-MM-DD HH:MM:SS"));
    }
    out_ << QString::fromStdString(LocalToUtcStamp(moment)) << "\n";
    return ExitSuccess;
}

int DbTool::demo(const QStringList& args)
{
    if (!countIn(args, 1, 1) || args[0].isEmpty())
        return usageError(QStringLiteral("demo needs DIR"));
    QStringList report;
    QString error;
    // writeDemo fills report with lines describing what it laid out. They are printed only on
    // success.
    if (!writeDemo(args[0], report, error))
        return failure(error);
    for (const auto& line : report)
        out_ << line << "\n";
    return ExitSuccess;
}

} // namespace corvane
