/*
 * Flags data-set sides that a run would mostly delete, and words them for the person. Details rows
 * that delete are tallied per data-set row and side. Each included row's two sides are then tested
 * against the record counts that DataSetTable holds.
 */
#include "sync/MassDeletionGuard.h"

#include <QStringList>

namespace corvane {

namespace {

// A side with at most this many deletions is flagged only when the other side is empty.
constexpr std::int64_t SmallDataSet = 10;

QString sideName(bool secondary)
{
    return secondary ? QStringLiteral("Secondary") : QStringLiteral("Primary");
}

} // namespace

std::vector<MassDeletion> findMassDeletions(
    const DataSetTable& table, const DetailsGrid& details, const std::array<bool, DataSetTable::RowCount + 1>& included)
{
    // deletions[row][side]
    std::array<std::array<std::int64_t, 2>, DataSetTable::RowCount + 1> deletions {};
    for (const DetailsRow& row : details.rows) {
        if (row.direction != Direction::Delete)
            continue;
        // A delete row that carries a primary key counts against the primary. Otherwise it counts
        // against the secondary.
        const bool fromPrimary = row.primaryKey.has_value();
        // Rows with neither key, or with a data set outside 1..RowCount, are not counted.
        if ((fromPrimary || row.secondaryKey) && row.dataSet >= 1 && row.dataSet <= DataSetTable::RowCount)
            ++deletions[static_cast<std::size_t>(row.dataSet)][fromPrimary ? 0 : 1];
    }

    std::vector<MassDeletion> found;
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        if (!included[static_cast<std::size_t>(i)])
            continue;
        const DataSetRow& row = table.row(i);
        const std::array<std::int64_t, 2> records { row.PrimaryCount, row.SecondaryCount };
        for (const bool secondary : { false, true }) {
            const std::int64_t mine = records[secondary ? 1 : 0];
            const bool otherEmpty = records[secondary ? 0 : 1] == 0;
            const std::int64_t deleted = deletions[static_cast<std::size_t>(i)][secondary ? 1 : 0];
            // Eight deletions of 12 records exceed half (16 > 12), but 8 is not above 10, so the
            // side is listed only if the other side is empty. Eleven of 20 is listed (22 > 20, 11
            // > 10).
            if (deleted > 0 && deleted * 2 > mine && (deleted > SmallDataSet || otherEmpty))
                found.push_back(MassDeletion { i, row.Caption, secondary, deleted, mine, otherEmpty });
        }
    }
    return found;
}

QString massDeletionText(const std::vector<MassDeletion>& found)
{
    QStringList lines;
    for (const MassDeletion& side : found) {
        lines << QStringLiteral("This run would delete %1 of the %2 %3 records in the %4 Folder.")
                     .arg(side.deletions)
                     .arg(side.records)
                     .arg(side.caption, sideName(side.secondary));
        // Adds a second line saying the opposite side is empty.
        if (side.otherSideEmpty)
            lines << QStringLiteral("The %1 data in the %2 Folder holds no record.")
                         .arg(side.caption, sideName(!side.secondary));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace corvane
