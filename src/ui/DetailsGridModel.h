#pragma once

#include "sync/ResultGrids.h"

#include <QAbstractTableModel>
#include <QFont>

#include <functional>

namespace corvane {

// The Details grid as a table over the core's rows: the captions as the
// header, one table row per differing record (table row r is grid row r + 1),
// every cell centred. Reads the core's rows on demand, so 100,000 rows cost
// no copies.
class DetailsGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The grid is asked for each time: a new run brings grids of its own.
    using GridSource = std::function<const DetailsGrid&()>;
    explicit DetailsGridModel(GridSource grid, QObject* parent = nullptr);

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

private:
    QFont font_;
    GridSource source_;
};

} // namespace corvane
