#include "CliOptions.h"

#include "CliDoc.h"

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

ParsedCommandLine bad(const QString& error)
{
    return ParsedCommandLine { CliRequest::BadUsage, std::nullopt, error };
}

ParsedCommandLine asked(CliRequest request)
{
    return ParsedCommandLine { request, std::nullopt, QString() };
}

// The parser's options, made from the program's option table.
QCommandLineOption parserOption(const OptionDoc& doc)
{
    QStringList names { QString::fromStdString(doc.name) };
    if (!doc.shortName.empty())
        names.prepend(QString::fromStdString(doc.shortName));
    return doc.value.name.empty() ? QCommandLineOption(names)
                                  : QCommandLineOption(names, QString(), QString::fromStdString(doc.value.name));
}

QString optionNamed(const char* name)
{
    Q_ASSERT(findOption(cliDoc(), name) != nullptr);
    return QString::fromLatin1(name);
}

} // namespace

QString usageText()
{
    return QString::fromStdString(corvane::usageText(cliDoc()));
}

QString helpText()
{
    return QString::fromStdString(corvane::helpText(cliDoc()));
}

ParsedCommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionDoc& option : cliDoc().options)
        parser.addOption(parserOption(option));
    const QString help = optionNamed("help");
    const QString version = optionNamed("version");
    const QString primary = optionNamed("primary");
    const QString secondary = optionNamed("secondary");
    const QString dataSets = optionNamed("data-sets");
    const QString smartDelete = optionNamed("smart-delete");
    const QString dryRun = optionNamed("dry-run");
    const QString json = optionNamed("json");

    if (!parser.parse(QStringList { QStringLiteral("corvane-cli") } + arguments))
        return bad(parser.errorText());
    if (parser.isSet(help))
        return asked(CliRequest::Help);
    if (parser.isSet(version))
        return asked(CliRequest::Version);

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
    options.json = parser.isSet(json);

    const bool byFolders = parser.isSet(primary) || parser.isSet(secondary);
    if (positional.size() > 2)
        return bad(QStringLiteral("too many arguments"));
    if (positional.size() == 2) {
        if (byFolders || parser.isSet(dataSets))
            return bad(QStringLiteral("give either a .sync file or --primary and --secondary, not both"));
        options.jobFile = positional.at(1);
        return ParsedCommandLine { CliRequest::Run, options, QString() };
    }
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
    return ParsedCommandLine { CliRequest::Run, options, QString() };
}

} // namespace corvane::cli
