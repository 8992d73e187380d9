/*
 * Builds the --json document from a RunReport. runJson assembles the top-level object. It calls
 * dataSet for each of the three data sets, summarySide for the primary and secondary Summary
 * columns, and leftOut for the list of what took no part. rowsOf and fieldsOf nest the conflict
 * and merge rows with their fields. An absent value becomes JSON null rather than being dropped:
 * an empty Summary cell, a record count of -1, a missing base or merged text, an empty job or
 * leftOut reason, and no overwritten changes.
 */
#include "RunJson.h"

#include "base/ProgramDoc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace corvane::cli {

namespace {

// A Summary cell as a number; null when empty or not a count.
QJsonValue count(const QString& cell)
{
    bool ok = false;
    // trimmed() lets padding around the digits pass, so "  42 " gives 42. An empty cell or text
    // such as "n/a" fails toLongLong and becomes null.
    const qlonglong value = cell.trimmed().toLongLong(&ok);
    return ok ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

QJsonObject summarySide(const SummaryGrid& summary, int column)
{
    // Pairs each JSON key with its SummaryGrid row. Every key is written, null where the cell
    // holds no count.
    const std::pair<const char*, int> rows[] = {
        { "total", SummaryGrid::TotalCount },
        { "identical", SummaryGrid::Identical },
        { "brandNew", SummaryGrid::BrandNew },
        { "moreRecent", SummaryGrid::MoreRecent },
        { "merged", SummaryGrid::Merged },
        { "toBeDeleted", SummaryGrid::ToBeDeleted },
        { "expected", SummaryGrid::Expected },
        { "actual", SummaryGrid::Actual },
    };
    QJsonObject side;
    for (const auto& [name, row] : rows)
        side.insert(QLatin1String(name), count(summary.cell(row, column)));
    return side;
}

QJsonValue recordCount(std::int64_t records)
{
    // -1, the value for a file that was not opened, and any other negative number become null; 0
    // stays 0.
    return records < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(static_cast<qint64>(records));
}

QJsonValue optionalText(const std::optional<QString>& text)
{
    // nullopt becomes null, while an empty string stays an empty JSON string.
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QJsonArray fieldsOf(const RowReport& row)
{
    QJsonArray list;
    // Each object carries all seven keys, in the row's field order.
    for (const FieldReport& field : row.fields)
        list.append(QJsonObject { { QStringLiteral("name"), field.name }, { QStringLiteral("number"), field.number },
            { QStringLiteral("base"), optionalText(field.base) }, { QStringLiteral("primary"), field.primary },
            { QStringLiteral("secondary"), field.secondary }, { QStringLiteral("change"), field.change },
            { QStringLiteral("merged"), optionalText(field.merged) } });
    return list;
}

QJsonArray rowsOf(const std::vector<RowReport>& rows)
{
    QJsonArray list;
    for (const RowReport& row : rows)
        list.append(QJsonObject { { QStringLiteral("primary"), row.primary },
            { QStringLiteral("secondary"), row.secondary }, { QStringLiteral("direction"), row.direction },
            { QStringLiteral("reason"), row.reason }, { QStringLiteral("fields"), fieldsOf(row) } });
    return list;
}

QJsonObject dataSet(const DataSetReport& set)
{
    // The counts are cast to qint64 to pick QJsonValue's 64-bit constructor. leftOut is null for a
    // data set that took part.
    return QJsonObject {
        { QStringLiteral("name"), set.name },
        { QStringLiteral("caption"), set.caption },
        { QStringLiteral("selected"), set.selected },
        { QStringLiteral("leftOut"), set.leftOut.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(set.leftOut) },
        { QStringLiteral("records"),
            QJsonObject { { QStringLiteral("primary"), recordCount(set.primaryRecords) },
                { QStringLiteral("secondary"), recordCount(set.secondaryRecords) } } },
        { QStringLiteral("unchanged"), set.unchanged },
        { QStringLiteral("rows"),
            QJsonObject { { QStringLiteral("toSecondary"), static_cast<qint64>(set.toSecondary) },
                { QStringLiteral("toPrimary"), static_cast<qint64>(set.toPrimary) },
                { QStringLiteral("delete"), static_cast<qint64>(set.deletions) },
                { QStringLiteral("ignore"), static_cast<qint64>(set.ignored) },
                { QStringLiteral("merge"), static_cast<qint64>(set.merges) } } },
        { QStringLiteral("copied"), static_cast<qint64>(set.copied) },
        { QStringLiteral("conflicts"), rowsOf(set.conflicts) },
        { QStringLiteral("merges"), rowsOf(set.merged) },
    };
}

QJsonArray leftOut(const RunReport& report)
{
    QJsonArray list;
    for (const DataSetReport& set : report.dataSets)
        if (!set.leftOut.isEmpty())
            list.append(
                QJsonObject { { QStringLiteral("dataSet"), set.name }, { QStringLiteral("reason"), set.leftOut } });
    // An incomplete analysis adds one entry with a null dataSet, after the per-data-set entries.
    if (report.analysisIncomplete)
        list.append(QJsonObject { { QStringLiteral("dataSet"), QJsonValue(QJsonValue::Null) },
            { QStringLiteral("reason"), QStringLiteral("a database could not be read to the end") } });
    return list;
}

} // namespace

QByteArray runJson(const RunReport& report)
{
    QJsonArray sets;
    for (const DataSetReport& set : report.dataSets)
        sets.append(dataSet(set));
    // Counted only when Synchronize ran, and clamped at zero: toApply 5 and failed 2 give 3, and
    // failed 7 gives 0 rather than -2. The run log line decides by the outcome instead.
    const std::int64_t applied = report.synchronised ? std::max<std::int64_t>(0, report.toApply - report.failed) : 0;
    // QJsonObject keeps its keys sorted, so this order does not fix the output order.
    // "overwritten" is null unless changes were overwritten.
    const QJsonObject document {
        { QStringLiteral("program"), QStringLiteral("corvane-cli") },
        { QStringLiteral("version"), QString::fromStdString(versionNumber()) },
        { QStringLiteral("job"), report.job.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(report.job) },
        { QStringLiteral("primary"), report.primary },
        { QStringLiteral("secondary"), report.secondary },
        { QStringLiteral("dryRun"), report.dryRun },
        { QStringLiteral("outcome"), QString::fromLatin1(outcomeName(report.outcome)) },
        { QStringLiteral("exitCode"), report.exitCode },
        { QStringLiteral("analysed"), report.analysed },
        { QStringLiteral("synchronised"), report.synchronised },
        { QStringLiteral("summary"),
            QJsonObject { { QStringLiteral("primary"), summarySide(report.summary, 0) },
                { QStringLiteral("secondary"), summarySide(report.summary, 2) } } },
        { QStringLiteral("rows"),
            QJsonObject { { QStringLiteral("differences"), static_cast<qint64>(report.differences) },
                { QStringLiteral("toApply"), static_cast<qint64>(report.toApply) },
                { QStringLiteral("applied"), static_cast<qint64>(applied) },
                { QStringLiteral("failed"), static_cast<qint64>(report.failed) } } },
        { QStringLiteral("dataSets"), sets },
        { QStringLiteral("overwritten"),
            report.changesOverwritten > 0 ? QJsonValue(
                QJsonObject { { QStringLiteral("changes"), static_cast<qint64>(report.changesOverwritten) },
                    { QStringLiteral("run"), static_cast<qint64>(report.overwrittenRun) } })
                                          : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("leftOut"), leftOut(report) },
    };
    // Indented gives a multi-line, readable UTF-8 document.
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

} // namespace corvane::cli
