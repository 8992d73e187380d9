/*
 * Fills the Summary grid in stages for one run. SetUpResultGrids resets it and writes labels,
 * headers and locations. ShowAnalysisCounts then writes the analysis counts and derives Expected
 * from the TotalCount cells, which must already hold the totals. ShowConflictCount and
 * ShowActualCounts write their single rows later. clearResultGrids empties the values but keeps
 * the header row and labels.
 */
#include "sync/ResultGridsSetUp.h"

#include <algorithm>
#include <array>

namespace corvane {

namespace {

// Indexed by SummaryGrid::Row; the Header row has no label, so the loops start at row 1.
const std::array<const char*, SummaryGrid::RowCount> kLabels {
    "",
    "Location / Path",
    "Total Record Count",
    "Identical Records",
    "Brand New Records",
    "More Recent Records",
    "Merged Records",
    "To Be Deleted",
    "Conflicts",
    "Expected Results",
    "Actual Results",
};

constexpr int kPrimaryColumn = 0;
constexpr int kLabelColumn = 1;
constexpr int kSecondaryColumn = 2;

// Writes one row's pair of numbers, primary on the left and secondary on the right.
void setCounts(SummaryGrid& summary, int row, std::int64_t primary, std::int64_t secondary)
{
    summary.cell(row, kPrimaryColumn) = QString::number(primary);
    summary.cell(row, kSecondaryColumn) = QString::number(secondary);
}

} // namespace

void SetUpResultGrids(
    SummaryGrid& summary, DetailsGrid& details, const QString& primaryLocation, const QString& secondaryLocation)
{
    // Assigning a fresh grid also resets deletionsHighlighted.
    summary = SummaryGrid {};
    for (int row = 1; row < SummaryGrid::RowCount; ++row)
        summary.cell(row, kLabelColumn) = QString::fromLatin1(kLabels.at(static_cast<std::size_t>(row)));
    summary.cell(SummaryGrid::Header, kPrimaryColumn) = QStringLiteral("Primary Folder");
    summary.cell(SummaryGrid::Header, kSecondaryColumn) = QStringLiteral("Secondary Folder");
    // As typed: on a case-sensitive file system a lower-cased path names
    // another folder, or none.
    summary.cell(SummaryGrid::Location, kPrimaryColumn) = primaryLocation;
    summary.cell(SummaryGrid::Location, kSecondaryColumn) = secondaryLocation;
    details.rows.clear();
}

void clearResultGrids(SummaryGrid& summary, DetailsGrid& details)
{
    // Row 1 is Location, so the paths are cleared too; the header row and label column are kept.
    for (int row = 1; row < SummaryGrid::RowCount; ++row) {
        summary.cell(row, kPrimaryColumn).clear();
        summary.cell(row, kSecondaryColumn).clear();
    }
    summary.deletionsHighlighted = false;
    details.rows.clear();
    // Releases the storage of the emptied rows.
    details.rows.shrink_to_fit();
}

void ShowAnalysisCounts(SummaryGrid& summary, const AnalysisCounts& counts)
{
    setCounts(summary, SummaryGrid::Identical, counts.IdenticalCount, counts.IdenticalCount);
    setCounts(summary, SummaryGrid::BrandNew, counts.NewInPrimaryCount, counts.NewInSecondaryCount);
    setCounts(summary, SummaryGrid::MoreRecent, counts.NewerInPrimaryCount, counts.NewerInSecondaryCount);
    setCounts(summary, SummaryGrid::Merged, counts.MergedCount, counts.MergedCount);
    setCounts(summary, SummaryGrid::ToBeDeleted, counts.DeleteFromPrimaryCount, counts.DeleteFromSecondaryCount);

    // The totals are read back from the cells Next wrote.
    const std::int64_t primaryTotal = summary.cell(SummaryGrid::TotalCount, kPrimaryColumn).toLongLong();
    const std::int64_t secondaryTotal = summary.cell(SummaryGrid::TotalCount, kSecondaryColumn).toLongLong();
    // Copies over existing records and merges do not change the counts. With a primary total of
    // 100, 5 new in secondary and 2 deleted from primary, Expected is 103.
    setCounts(summary, SummaryGrid::Expected, primaryTotal + counts.NewInSecondaryCount - counts.DeleteFromPrimaryCount,
        secondaryTotal + counts.NewInPrimaryCount - counts.DeleteFromSecondaryCount);

    // Any deletion on either side draws "To Be Deleted" in red.
    summary.deletionsHighlighted = counts.DeleteFromPrimaryCount + counts.DeleteFromSecondaryCount > 0;
}

void ShowConflictCount(SummaryGrid& summary, const DetailsGrid& details)
{
    // Conflicts that someone already decided are not counted; the same number goes in both
    // columns.
    const auto conflicts = std::count_if(details.rows.begin(), details.rows.end(),
        [](const DetailsRow& row) { return row.conflict != Conflict::None && !row.decided; });
    setCounts(summary, SummaryGrid::Conflicts, conflicts, conflicts);
}

void ShowActualCounts(SummaryGrid& summary, std::int64_t primaryTotal, std::int64_t secondaryTotal)
{
    setCounts(summary, SummaryGrid::Actual, primaryTotal, secondaryTotal);
}

} // namespace corvane
