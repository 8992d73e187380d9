#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// What Synchronize does with one record.
enum class Direction : std::uint8_t {
    ToSecondary, // "--->": copy the primary record to the secondary side
    ToPrimary, // "<---": copy the secondary record to the primary side
    Delete, // "DELETE": delete the record from the side that has it
    Ignore, // "Ignore": leave it
    Applied, // "=": a copy or merge was applied by the sync
    Merge, // "MERGE": write the record merged field by field to both sides
};

// The texts shown in the direction column, and back.
const char* directionText(Direction direction);

// Why a record needs a person's eye before Synchronize.
enum class Conflict : std::uint8_t {
    None,
    BothChanged, // changed on both sides since the pair's last sync
    SameStampContent, // equal stamps, different contents
    SameField, // a field changed differently on both sides since the last sync
};
// "Changed on both sides since the last sync", ...; empty for None.
const char* conflictText(Conflict conflict);

// The two sides of a Details row: the grid's left and right record columns.
enum class RecordSide : std::uint8_t { Primary, Secondary };

// The side whose value a field changed differently on both sides takes.
struct FieldChoice {
    std::int16_t field = 0;
    RecordSide side = RecordSide::Primary;
};

// A record changed on both sides since the pair's last sync, as a merge
// needs it: the three versions' data as the analysis read them, and whose
// value each field changed differently on both sides takes.
struct RecordMerge {
    std::optional<std::string> base; // as both sides held it at the last sync; nullopt: not known
    std::string primary;
    std::string secondary;
    std::int16_t stampField = 0; // the data set's last-modified field
    // The side whose value a conflicting field takes unless chosen for it:
    // the one with the later stamp, or the one the run was told to prefer.
    RecordSide preferred = RecordSide::Primary;
    std::vector<FieldChoice> choices;
    // What Synchronize wrote to both sides, once it did: the merged
    // record's stamp and digest.
    std::string writtenStamp {};
    std::uint64_t writtenDigest = 0;
    // The newest stamp of the three versions, in days since 1899-12-30 UTC:
    // the merged record is stamped after it.
    double newestStamp = 0;
};

// One record that differs between the two sides: its data set and its key on
// each side that holds it (both the same key where both do).
struct DetailsRow {
    int dataSet = 0; // the data-set row, 1..3
    std::optional<std::string> primaryKey; // nullopt: the primary lacks the record
    Direction direction = Direction::Ignore;
    std::optional<std::string> secondaryKey; // nullopt: the secondary lacks the record
    // What the analysis read of each side's record (empty and 0 for a missing
    // side): the record state saved after Synchronize is built from them.
    std::string primaryStamp {};
    std::string secondaryStamp {};
    std::uint64_t primaryDigest = 0;
    std::uint64_t secondaryDigest = 0;
    Conflict conflict = Conflict::None;
    // Each side's version differs from the one both held at the pair's last
    // sync, or the pair was synchronised before and its state does not know
    // that one: a copy over it overwrites what may be an edit.
    bool primaryChanged = false;
    bool secondaryChanged = false;
    // Someone chose what happens to a conflict row (a direction, a side, the
    // value of every conflicting field, or the run's --conflicts): only an
    // undecided conflict is held up before Synchronize.
    bool decided = false;
    // Where the row's record can be merged field by field: its index in
    // DetailsGrid::merges; -1 for none.
    std::int32_t merge = -1;

    const std::optional<std::string>& key(RecordSide side) const
    {
        return side == RecordSide::Primary ? primaryKey : secondaryKey;
    }
    std::optional<std::string>& key(RecordSide side) { return side == RecordSide::Primary ? primaryKey : secondaryKey; }
};

// The text of one side's record cell as the grid and corvane-cli show it:
// "A1234" (RecordCellText.h); empty where that side lacks the record.
std::string recordCellText(const DetailsRow& row, RecordSide side);

// The Details grid: a caption row (not stored) and one row per differing
// record, in the order the analysis found them. Row numbers below count from
// 1 like the grid's, so row r is rows[r - 1].
struct DetailsGrid {
    static constexpr std::array<const char*, 3> Captions { "Primary Record #", "Sync Direction", "Secondary Record #" };
    std::vector<DetailsRow> rows;
    std::vector<RecordMerge> merges; // rows' merges, by DetailsRow::merge
};

// Which pop-up items a record row offers.
struct DirectionChoices {
    bool toSecondary = false;
    bool toPrimary = false;
    bool remove = false;
    bool ignore = false;
    bool merge = false;
};
DirectionChoices directionChoicesFor(const DetailsRow& row);

// The Summary grid: 11 rows by 3 columns; column 0 the primary side, 1 the
// row labels, 2 the secondary side. Conflicts counts the records changed on
// both sides that nobody decided yet, the same number in both columns.
struct SummaryGrid {
    enum Row {
        Header = 0,
        Location,
        TotalCount,
        Identical,
        BrandNew,
        MoreRecent,
        Merged,
        ToBeDeleted,
        Conflicts,
        Expected,
        Actual
    };
    static constexpr int RowCount = 11;
    static constexpr int ColumnCount = 3;
    std::array<std::array<QString, ColumnCount>, RowCount> cells;
    bool deletionsHighlighted = false; // "To Be Deleted" drawn in red

    QString& cell(int row, int column)
    {
        return cells.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
    }
    const QString& cell(int row, int column) const
    {
        return cells.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
    }
};

} // namespace corvane
