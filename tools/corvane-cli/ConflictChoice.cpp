#include "ConflictChoice.h"

#include "app/Wizard.h"

namespace corvane::cli {

std::optional<ConflictMode> conflictModeNamed(const QString& name)
{
    if (name == QLatin1String("newer"))
        return ConflictMode::Newer;
    if (name == QLatin1String("primary"))
        return ConflictMode::Primary;
    if (name == QLatin1String("secondary"))
        return ConflictMode::Secondary;
    if (name == QLatin1String("skip"))
        return ConflictMode::Skip;
    return std::nullopt;
}

int applyConflictMode(Wizard& wizard, ConflictMode mode)
{
    int conflicts = 0;
    const auto& rows = wizard.details().rows;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].conflict == Conflict::None)
            continue;
        ++conflicts;
        const int gridRow = static_cast<int>(r) + 1;
        switch (mode) {
        case ConflictMode::Newer:
            break;
        case ConflictMode::Primary:
            wizard.setDirection(gridRow, Direction::ToSecondary);
            break;
        case ConflictMode::Secondary:
            wizard.setDirection(gridRow, Direction::ToPrimary);
            break;
        case ConflictMode::Skip:
            wizard.setDirection(gridRow, Direction::Ignore);
            break;
        }
    }
    return conflicts;
}

void printConflicts(std::ostream& out, const DetailsGrid& details)
{
    int count = 0;
    for (const DetailsRow& row : details.rows)
        count += row.conflict != Conflict::None ? 1 : 0;
    if (count == 0)
        return;
    out << "Conflicts: " << count << '\n';
    for (const DetailsRow& row : details.rows)
        if (row.conflict != Conflict::None)
            out << "  " << recordCellText(row, RecordSide::Primary) << "  " << directionText(row.direction) << "  "
                << conflictText(row.conflict) << '\n';
}

} // namespace corvane::cli
