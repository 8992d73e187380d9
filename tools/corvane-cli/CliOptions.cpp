/*
 * Turns corvane-cli's arguments into a ParsedCommandLine, taking the parser's options, and which
 * command accepts which, from the program's documented option table. parseCommandLine parses once
 * and answers --help and --version before it checks the command. It then refuses options the
 * chosen command does not take and passes the parser to parseRunCommand or parseJournalCommand for
 * that command's own rules. Each refusal goes through bad(), whose result keeps the default
 * BadUsage request and carries the message.
 */
#include "CliOptions.h"

#include "CliDoc.h"

#include "engine/RecordLayout.h"

#include <QCommandLineParser>

namespace corvane::cli {

namespace {

std::optional<SmartDeleteMode> smartDeleteModeNamed(const QString& name)
{
    // Matching is exact and case-sensitive, so "Yes" is refused.
    if (name == QLatin1String("ask"))
        return SmartDeleteMode::Ask;
    if (name == QLatin1String("yes"))
        return SmartDeleteMode::Yes;
    if (name == QLatin1String("no"))
        return SmartDeleteMode::No;
    return std::nullopt;
}

ParsedCommandLine bad(const QString& error)
{
    ParsedCommandLine parsed;
    parsed.error = error;
    return parsed;
}

ParsedCommandLine asked(CliRequest request)
{
    ParsedCommandLine parsed;
    parsed.request = request;
    return parsed;
}

// The parser's options, made from the program's option table.
QCommandLineOption parserOption(const OptionDoc& doc)
{
    // An option with a short name answers to both names; a documented value name makes it take a
    // value, otherwise it is a plain flag.
    QStringList names { QString::fromStdString(doc.name) };
    if (!doc.shortName.empty())
        names.prepend(QString::fromStdString(doc.shortName));
    return doc.value.name.empty() ? QCommandLineOption(names)
                                  : QCommandLineOption(names, QString(), QString::fromStdString(doc.value.name));
}

QString optionNamed(const char* name)
{
    // Q_ASSERT checks only in debug builds that the table holds the name.
    Q_ASSERT(findOption(cliDoc(), name) != nullptr);
    return QString::fromLatin1(name);
}

ParsedCommandLine ranWith(const CliOptions& options)
{
    ParsedCommandLine parsed = asked(CliRequest::Run);
    parsed.options = options;
    return parsed;
}

// run JOB.sync, or run --primary DIR --secondary LOCATION.
ParsedCommandLine parseRunCommand(const QCommandLineParser& parser)
{
    const QString primary = optionNamed("primary");
    const QString secondary = optionNamed("secondary");
    const QString dataSets = optionNamed("data-sets");
    const QString smartDelete = optionNamed("smart-delete");
    const QString dryRun = optionNamed("dry-run");
    const QString json = optionNamed("json");
    const QString forceDelete = optionNamed("force-delete");
    const QString conflicts = optionNamed("conflicts");
    // The first positional is the command "run", so a job file sits at index 1, and more than two
    // positionals are too many.
    const QStringList positional = parser.positionalArguments();

    CliOptions options;
    if (parser.isSet(smartDelete)) {
        const std::optional<SmartDeleteMode> mode = smartDeleteModeNamed(parser.value(smartDelete));
        if (!mode)
            return bad(QStringLiteral("--smart-delete must be ask, yes or no"));
        options.smartDelete = *mode;
    }
    options.dryRun = parser.isSet(dryRun);
    options.forceDelete = parser.isSet(forceDelete);
    if (parser.isSet(conflicts)) {
        const std::optional<ConflictMode> mode = conflictModeNamed(parser.value(conflicts));
        if (!mode)
            return bad(QStringLiteral("--conflicts must be newer, primary, secondary or skip"));
        options.conflicts = *mode;
    }
    options.json = parser.isSet(json);

    const bool byFolders = parser.isSet(primary) || parser.isSet(secondary);
    if (positional.size() > 2)
        return bad(QStringLiteral("too many arguments"));
    if (positional.size() == 2) {
        if (byFolders || parser.isSet(dataSets))
            return bad(QStringLiteral("give either a .sync file or --primary and --secondary, not both"));
        options.jobFile = positional.at(1);
        return ranWith(options);
    }
    // Without a job file both folders are required, and an empty value such as --primary "" is
    // refused as well.
    if (!parser.isSet(primary) || !parser.isSet(secondary))
        return bad(QStringLiteral("give a .sync file, or both --primary and --secondary"));
    options.primary = parser.value(primary);
    options.secondary = parser.value(secondary);
    if (options.primary.isEmpty() || options.secondary.isEmpty())
        return bad(QStringLiteral("--primary and --secondary must not be empty"));

    if (parser.isSet(dataSets)) {
        options.dataSets = { false, false, false };
        for (const QString& name : parser.value(dataSets).split(QLatin1Char(','))) {
            const RecordLayout* layout = layoutNamed(name.trimmed().toStdString());
            if (!layout)
                return bad(QStringLiteral("unknown data set \"%1\" (use appointments, todo, phone)").arg(name));
            options.dataSets.at(static_cast<std::size_t>(layout->kind) - 1) = true;
        }
    }
    return ranWith(options);
}

// history, show RUN, undo RUN [--dry-run].
ParsedCommandLine parseJournalCommand(const QCommandLineParser& parser, const CommandDoc& command)
{
    const QStringList positional = parser.positionalArguments();
    // The command name counts as the first positional, so a command documenting one argument
    // expects exactly two, e.g. {"undo", "5"}.
    const auto expected = static_cast<qsizetype>(1 + command.arguments.size());
    if (positional.size() < expected)
        return bad(QStringLiteral("%1 needs a run: a number from corvane-cli history, or last")
                       .arg(QString::fromStdString(command.name)));
    if (positional.size() > expected)
        return bad(QStringLiteral("too many arguments"));
    ParsedCommandLine parsed;
    // Only history and show are matched by name; any other journal command becomes Undo.
    parsed.request = command.name == "history" ? CliRequest::History
        : command.name == "show"               ? CliRequest::Show
                                               : CliRequest::Undo;
    // value(1) gives an empty string when there is no second positional, as for history.
    parsed.run = positional.value(1);
    // --dry-run is read for every journal command; parseCommandLine has already refused it for a
    // command that does not take it.
    parsed.dryRun = parser.isSet(optionNamed("dry-run"));
    return parsed;
}

} // namespace

QString usageText()
{
    return QString::fromStdString(corvane::usageText(cliDoc()));
}

QString helpText(const QString& command)
{
    // An empty or unknown command name falls back to the whole help.
    const CommandDoc* doc = command.isEmpty() ? nullptr : findCommand(cliDoc(), command.toStdString());
    return QString::fromStdString(doc ? corvane::helpText(cliDoc(), *doc) : corvane::helpText(cliDoc()));
}

ParsedCommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    // In this mode a single-dash word such as -help is read as --help, not as a run of one-letter
    // options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionDoc& option : cliDoc().options)
        parser.addOption(parserOption(option));
    // QCommandLineParser takes the first element as the program name, so one is put in front; an
    // unknown option or a missing value fails the parse.
    if (!parser.parse(QStringList { QStringLiteral("corvane-cli") } + arguments))
        return bad(parser.errorText());

    const QStringList positional = parser.positionalArguments();
    const CommandDoc* command
        = positional.isEmpty() ? nullptr : findCommand(cliDoc(), positional.front().toStdString());
    // --help is answered before the command is checked, so help for an unknown command still
    // succeeds and gives the whole help, because command stays null.
    if (parser.isSet(optionNamed("help"))) {
        ParsedCommandLine parsed = asked(CliRequest::Help);
        if (command)
            parsed.command = QString::fromStdString(command->name);
        return parsed;
    }
    // --version wins over a missing or unknown command, but not over --help.
    if (parser.isSet(optionNamed("version")))
        return asked(CliRequest::Version);
    if (!command)
        return bad(positional.isEmpty() ? QStringLiteral("no command given")
                                        : QStringLiteral("unknown command \"%1\"").arg(positional.front()));
    // Each option set on the line must be one the command takes; otherwise the whole line is bad
    // usage.
    for (const OptionDoc& option : cliDoc().options) {
        const QString name = QString::fromStdString(option.name);
        if (parser.isSet(name) && !takesOption(*command, option.name))
            return bad(QStringLiteral("--%1 does not go with %2").arg(name, QString::fromStdString(command->name)));
    }
    // Every known command other than run is handled as a journal command.
    return command->name == "run" ? parseRunCommand(parser) : parseJournalCommand(parser, *command);
}

} // namespace corvane::cli
