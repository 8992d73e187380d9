#include "CliOptions.h"

#include "engine/RecordLayout.h"

#include <QCommandLineParser>

namespace corvane::cli {

namespace {

std::optional<SmartDeleteMode> smartDeleteModeNamed(const QString& name)
{
    if (name == QLatin1String("ask"))
        return SmartDeleteMode::Ask;
    if (name == QLatin1String("yes"))
        return SmartDeleteMode::Yes;
    if (name == QLatin1String("no"))
        return SmartDeleteMode::No;
    return std::nullopt;
}

ParsedCommandLine bad(const QString& error) { return ParsedCommandLine{std::nullopt, error}; }

} // namespace

QString usageText()
{
    return QStringLiteral(
        "Usage:\n"
        "  corvane-cli run JOB.sync [--smart-delete=ask|yes|no] [--conflicts=MODE] [--dry-run]\n"
        "  corvane-cli run --primary DIR --secondary LOCATION [--data-sets appointments,todo,phone]\n"
        "                  [--smart-delete=ask|yes|no] [--conflicts=MODE] [--dry-run]\n"
        "\n"
        "Synchronises the Appointments, ToDo Items and Telephone Book databases of a Primary\n"
        "folder with a Secondary folder, a folder of backup files or an ftp:// directory.\n"
        "\n"
        "  --smart-delete=MODE  answer to the Smart Delete question: ask (on the terminal; without\n"
        "                       one the run stops with exit code 3), yes, or no (the default is ask)\n"
        "  --conflicts=MODE     a record changed on both sides since the last sync: newer (the newer\n"
        "                       stamp wins, the default), primary, secondary, or skip (left as it is)\n"
        "  --dry-run            analyse and show what would be done; change nothing\n"
        "\n"
        "Exit codes: 0 synchronised or identical, 1 a failure (its message is shown),\n"
        "2 bad usage, 3 cancelled, access denied or an answer needed.\n");
}

ParsedCommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("usage"));
    const QCommandLineOption primary(QStringLiteral("primary"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption secondary(QStringLiteral("secondary"), QString(), QStringLiteral("LOCATION"));
    const QCommandLineOption dataSets(QStringLiteral("data-sets"), QString(), QStringLiteral("LIST"));
    const QCommandLineOption smartDelete(QStringLiteral("smart-delete"), QString(), QStringLiteral("MODE"));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"));
    const QCommandLineOption conflicts(QStringLiteral("conflicts"), QString(), QStringLiteral("MODE"));
    parser.addOptions({help, primary, secondary, dataSets, smartDelete, dryRun, conflicts});

    if (!parser.parse(QStringList{QStringLiteral("corvane-cli")} + arguments))
        return bad(parser.errorText());
    if (parser.isSet(help))
        return bad(QString());

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty() || positional.front() != QLatin1String("run"))
        return bad(positional.isEmpty() ? QStringLiteral("no command given")
                                        : QStringLiteral("unknown command \"%1\"").arg(positional.front()));

    CliOptions options;
    if (parser.isSet(smartDelete)) {
        const std::optional<SmartDeleteMode> mode = smartDeleteModeNamed(parser.value(smartDelete));
        if (!mode)
            return bad(QStringLiteral("--smart-delete must be ask, yes or no"));
        options.smartDelete = *mode;
    }
    options.dryRun = parser.isSet(dryRun);
    if (parser.isSet(conflicts)) {
        const std::optional<ConflictMode> mode = conflictModeNamed(parser.value(conflicts));
        if (!mode)
            return bad(QStringLiteral("--conflicts must be newer, primary, secondary or skip"));
        options.conflicts = *mode;
    }

    const bool byFolders = parser.isSet(primary) || parser.isSet(secondary);
    if (positional.size() > 2)
        return bad(QStringLiteral("too many arguments"));
    if (positional.size() == 2) {
        if (byFolders || parser.isSet(dataSets))
            return bad(QStringLiteral("give either a .sync file or --primary and --secondary, not both"));
        options.jobFile = positional.at(1);
        return ParsedCommandLine{options, QString()};
    }
    if (!parser.isSet(primary) || !parser.isSet(secondary))
        return bad(QStringLiteral("give a .sync file, or both --primary and --secondary"));
    options.primary = parser.value(primary);
    options.secondary = parser.value(secondary);
    if (options.primary.isEmpty() || options.secondary.isEmpty())
        return bad(QStringLiteral("--primary and --secondary must not be empty"));

    if (parser.isSet(dataSets)) {
        options.dataSets = {false, false, false};
        for (const QString& name : parser.value(dataSets).split(QLatin1Char(','))) {
            const RecordLayout* layout = layoutNamed(name.trimmed().toStdString());
            if (!layout)
                return bad(QStringLiteral("unknown data set \"%1\" (use appointments, todo, phone)").arg(name));
            options.dataSets.at(static_cast<std::size_t>(layout->kind) - 1) = true;
        }
    }
    return ParsedCommandLine{options, QString()};
}

} // namespace corvane::cli
