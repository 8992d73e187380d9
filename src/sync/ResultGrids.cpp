/*
 * Turns the sync engine's enums into the texts the grids show, builds one side's record cell text,
 * and decides which pop-up directions a Details row offers, all from the row's keys and merge
 * index.
 */
#include "sync/ResultGrids.h"

#include "database/RecordCellText.h"

namespace corvane {

const char* directionText(Direction direction)
{
    switch (direction) {
    case Direction::ToSecondary:
        return "--->";
    case Direction::ToPrimary:
        return "<---";
    case Direction::Delete:
        return "DELETE";
    case Direction::Ignore:
        return "Ignore";
    case Direction::Merge:
        return "MERGE";
    case Direction::Applied:
        // Applied leaves the switch and falls to the "=" below, as does any value outside the
        // enum.
        break;
    }
    return "=";
}

const char* conflictText(Conflict conflict)
{
    switch (conflict) {
    case Conflict::BothChanged:
        return "Changed on both sides since the last sync";
    case Conflict::SameStampContent:
        return "Same time stamp, different contents";
    case Conflict::SameField:
        return "The same field changed differently on both sides";
    case Conflict::None:
        break;
    }
    return "";
}

std::string recordCellText(const DetailsRow& row, RecordSide side)
{
    const std::optional<std::string>& key = row.key(side);
    // A side without a key shows an empty cell rather than a record number.
    return key ? recordCellText(row.dataSet, *key) : std::string();
}

DirectionChoices directionChoicesFor(const DetailsRow& row)
{
    const bool primary = row.primaryKey.has_value();
    const bool secondary = row.secondaryKey.has_value();
    DirectionChoices choices;
    // Copying toward a side needs the source side to hold the record; a row with only a primary
    // key offers copy to secondary, delete and ignore.
    choices.toSecondary = primary;
    choices.toPrimary = secondary;
    // Deleting is offered only for a record that one side lacks.
    choices.remove = primary != secondary;
    choices.ignore = primary || secondary;
    // Merge needs an index into DetailsGrid::merges; -1 means none.
    choices.merge = row.merge >= 0;
    return choices;
}

} // namespace corvane
