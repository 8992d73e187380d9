#include "sync/Analysis.h"

#include "base/UserInterface.h"
#include "database/TimeStamps.h"

#include <QLocale>

#include <string>
#include <string_view>

namespace corvane {

namespace {

// A one-sided record is deleted only when its stamp reads as a moment before
// the pair's last sync; an unreadable stamp means "copy".
bool olderThanLastSync(const SyncData& record, const AnalysisRules& rules, const QLocale& locale)
{
    if (!rules.smartDelete || record.DataSetNumber < 1 || record.DataSetNumber > 3)
        return false;
    const double lastSync = rules.lastSyncDays[static_cast<std::size_t>(record.DataSetNumber)];
    const std::optional<double> stamp = readStamp(record.LastMod, locale);
    return stamp && lastSync > *stamp;
}

void addRow(DetailsGrid& details, std::string primaryCell, Direction direction, std::string secondaryCell)
{
    details.rows.push_back(DetailsRow{std::move(primaryCell), direction, std::move(secondaryCell)});
}

} // namespace

void AnalyzeRecords(RecordCollection& primaryRecords, RecordCollection& secondaryRecords,
                    const AnalysisRules& rules, DetailsGrid& details, AnalysisCounts& counts, UserInterface& ui)
{
    const QLocale locale = userLocale();

    ui.showProgress(0, 1, QString());
    const auto primaryTotal = static_cast<std::int64_t>(primaryRecords.count());
    const QString matchingCaption = QStringLiteral("Determining Updated and New Records...");
    std::int64_t examined = 0;
    primaryRecords.forEach([&](const SyncData& p) {
        const SyncData* s = secondaryRecords.find(p.PrimaryKey);
        if (!s) {
            if (olderThanLastSync(p, rules, locale)) {
                addRow(details, p.PrimaryKey, Direction::Delete, std::string());
                ++counts.DeleteFromPrimaryCount;
            } else {
                addRow(details, p.PrimaryKey, Direction::ToSecondary, std::string());
                ++counts.NewInPrimaryCount;
            }
        } else {
            // Stamps compare as texts, character code by character code.
            const int order = std::string_view(p.LastMod).compare(s->LastMod);
            if (order == 0) {
                ++counts.IdenticalCount;
            } else if (order < 0) {
                addRow(details, p.PrimaryKey, Direction::ToPrimary, s->PrimaryKey);
                ++counts.NewerInSecondaryCount;
            } else {
                addRow(details, p.PrimaryKey, Direction::ToSecondary, s->PrimaryKey);
                ++counts.NewerInPrimaryCount;
            }
            secondaryRecords.remove(p.PrimaryKey);
        }
        primaryRecords.remove(p.PrimaryKey);
        ui.showProgress(++examined, primaryTotal, matchingCaption);
    });

    const auto secondaryTotal = static_cast<std::int64_t>(secondaryRecords.count());
    ui.showProgress(0, 1, QString());
    const QString secondaryCaption = QStringLiteral("Preparing Sync Recommendations...");
    examined = 0;
    secondaryRecords.forEach([&](const SyncData& s) {
        if (olderThanLastSync(s, rules, locale)) {
            addRow(details, std::string(), Direction::Delete, s.PrimaryKey);
            ++counts.DeleteFromSecondaryCount;
        } else {
            addRow(details, std::string(), Direction::ToPrimary, s.PrimaryKey);
            ++counts.NewInSecondaryCount;
        }
        secondaryRecords.remove(s.PrimaryKey);
        ui.showProgress(++examined, secondaryTotal, secondaryCaption);
    });
    ui.showProgress(0, 1, QString());
}

void RemoveDataSet(RecordCollection& records, int row)
{
    records.forEach([&](const SyncData& record) {
        if (record.DataSetNumber == row)
            records.remove(record.PrimaryKey);
    });
}

} // namespace corvane
