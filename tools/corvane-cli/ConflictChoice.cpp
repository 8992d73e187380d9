/*
 * Turns a --conflicts name into a ConflictMode, applies that mode to the conflict rows of a
 * wizard's Details grid, and prints the merging and conflicting rows with their changed fields.
 * The analysis must already have filled the Details rows before applyConflictMode runs.
 * applyConflictMode changes each conflict row's direction or field preference and then accepts the
 * row. The printing reads the same rows and has the wizard compare each listed record field by
 * field.
 */
#include "ConflictChoice.h"

#include "app/Wizard.h"

#include <algorithm>

namespace corvane::cli {

// The match is exact and case-sensitive against the four names, so "Newer" or an empty name gives
// nullopt.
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
        // The wizard takes 1-based grid rows, so Details row r is grid row r + 1: the first row,
        // at r = 0, is grid row 1.
        const int gridRow = static_cast<int>(r) + 1;
        // A SameField conflict is decided field by field with preferSide, which leaves the row's
        // other fields merging. Any other kind is decided for the whole record by a direction.
        const bool byField = rows[r].conflict == Conflict::SameField;
        switch (mode) {
        // Keeps the direction the analysis recommended; the row is still accepted below.
        case ConflictMode::Newer:
            break;
        case ConflictMode::Primary:
        case ConflictMode::Secondary: {
            const RecordSide side = mode == ConflictMode::Primary ? RecordSide::Primary : RecordSide::Secondary;
            if (byField) {
                wizard.preferSide(gridRow, side);
            } else {
                // If the primary wins, the record is copied to the secondary; if the secondary
                // wins, it is copied to the primary.
                wizard.setDirection(
                    gridRow, side == RecordSide::Primary ? Direction::ToSecondary : Direction::ToPrimary);
            }
            break;
        }
        case ConflictMode::Skip:
            wizard.setDirection(gridRow, Direction::Ignore);
            break;
        }
        // The mode decided every conflict: Synchronize has nothing to ask.
        wizard.acceptRecommendation(gridRow);
    }
    // Counts every conflict row under any mode, including Newer, which changes nothing.
    return conflicts;
}

namespace {

// A field's text on one line: quoted, cut after 60 characters.
std::string quoted(const std::string& value)
{
    QString text = QString::fromStdString(value).simplified();
    // simplified() has already joined line breaks and runs of whitespace into single spaces. A
    // 70-character value keeps its first 59 characters plus an ellipsis, 60 in all.
    if (text.size() > 60)
        text = text.left(59) + QChar(0x2026);
    return '"' + text.toStdString() + '"';
}

void printField(std::ostream& out, const ComparedField& shown)
{
    const FieldComparison& field = shown.field;
    out << "    " << shown.name.toStdString() << ": ";
    switch (field.outcome) {
    case FieldOutcome::Primary:
        out << "changed in the primary: " << quoted(field.primary);
        break;
    case FieldOutcome::Secondary:
        out << "changed in the secondary: " << quoted(field.secondary);
        break;
    case FieldOutcome::Agreed:
        out << "changed alike on both sides: " << quoted(field.primary);
        break;
    case FieldOutcome::Conflict:
        // With no base version, nothing says which side changed, so only the two values are
        // printed.
        out << (field.base ? "changed differently on both sides: primary " : "primary ") << quoted(field.primary)
            << ", secondary " << quoted(field.secondary);
        if (shown.merged)
            out << "; the merge keeps " << quoted(*shown.merged);
        break;
    // These outcomes add no text, so the line holds only the field's name.
    case FieldOutcome::Unchanged:
    case FieldOutcome::Stamp:
        break;
    }
    out << '\n';
}

void printRows(std::ostream& out, const Wizard& wizard, const char* title, bool conflicts)
{
    const auto& rows = wizard.details().rows;
    // The conflict list takes every conflict row. The merge list takes rows without a conflict
    // whose direction is Merge, so a conflict row that merges is listed only among the conflicts.
    const auto listed = [conflicts](const DetailsRow& row) {
        return conflicts ? row.conflict != Conflict::None
                         : row.conflict == Conflict::None && row.direction == Direction::Merge;
    };
    const auto count = std::count_if(rows.begin(), rows.end(), listed);
    // The rows are counted first so that the title can carry the number. An empty list prints
    // nothing, not even its title.
    if (count == 0)
        return;
    out << title << ": " << count << '\n';
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const DetailsRow& row = rows[r];
        if (!listed(row))
            continue;
        out << "  " << recordCellText(row, RecordSide::Primary) << "  " << directionText(row.direction);
        if (conflicts)
            out << "  " << conflictText(row.conflict);
        out << '\n';
        // Uses the same 1-based grid row as applyConflictMode.
        const RecordComparison comparison = wizard.compareRecord(static_cast<int>(r) + 1);
        for (const ComparedField* field : comparison.changed())
            printField(out, *field);
    }
}

} // namespace

void printMergesAndConflicts(std::ostream& out, const Wizard& wizard)
{
    printRows(out, wizard, "Merges", false);
    printRows(out, wizard, "Conflicts", true);
}

} // namespace corvane::cli
