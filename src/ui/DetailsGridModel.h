#pragma once

#include "sync/ResultGrids.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QHash>

#include <array>
#include <functional>
#include <optional>

namespace corvane {

// The Details grid as a table over the core's rows: the captions as the
// header, one table row per differing record (table row r is grid row r + 1),
// every cell centred. Reads the core's rows on demand, so 100,000 rows cost
// no copies. Beside the three columns of keys and direction, two columns
// show each side's record by what differs in it (or, for a record on one
// side only, by its content: an appointment's date and text, a to-do item's
// text, a phone entry's title and names), read when first shown and kept
// until the rows are rebuilt.
class DetailsGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The grid is asked for each time: a new run brings grids of its own.
    using GridSource = std::function<const DetailsGrid&()>;
    // The content of one side's record of a grid row (1-based); empty where
    // that side lacks it.
    using ContentSource = std::function<QString(int detailsRow, RecordSide side)>;
    explicit DetailsGridModel(GridSource grid, QObject* parent = nullptr);
    DetailsGridModel(GridSource grid, ContentSource content, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The face of the grid's text; bold cells use it in bold.
    void setFont(const QFont& font) { font_ = font; }

    // The core rebuilt the rows (Next, Analyze, Synchronize, Back).
    void refresh();
    // The direction of one grid row (1-based) changed.
    void refreshRow(int detailsRow);

    static constexpr int DirectionColumn = 1;
    static constexpr int PrimaryContentColumn = 3;
    static constexpr int SecondaryContentColumn = 4;
    // The side whose key or content a column shows (0 and 3 the primary, 2
    // and 4 the secondary); nullopt for the direction column.
    static std::optional<RecordSide> sideOf(int column);

    // What kind of change a row is, for the grid's filter.
    enum Kind : int { ConflictKind = 1, DeletionKind = 2, NewKind = 4, ChangedKind = 8 };
    static constexpr int KindRole = Qt::UserRole + 1;

    static int kindOf(const DetailsRow& row);

private:
    QString content(int row, RecordSide side) const;

    QFont font_;
    GridSource source_;
    ContentSource content_;
    // Read contents by table row and side; emptied when the rows change.
    mutable QHash<int, std::array<std::optional<QString>, 2>> contents_;
};

} // namespace corvane
