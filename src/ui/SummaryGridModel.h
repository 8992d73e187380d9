#pragma once

#include "sync/ResultGrids.h"

#include <QAbstractTableModel>
#include <QFont>

#include <functional>

namespace corvane {

// The Summary grid as a table: 9 rows by 3 columns over the core's cells.
// Row 0 is bold; the labels of column 1 are bold on the button face; row 6
// ("To Be Deleted") is red while the core highlights deletions; every cell
// is centred at the top. FTP passwords in the locations row never show.
class SummaryGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The grid is asked for each time: a new run brings grids of its own.
    using GridSource = std::function<const SummaryGrid&()>;
    explicit SummaryGridModel(GridSource grid, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The face of the grid's text; bold cells use it in bold.
    void setFont(const QFont& font) { font_ = font; }

    // The core changed the cells.
    void refresh();

private:
    bool hasConflicts() const;

    QFont font_;
    GridSource source_;
};

} // namespace corvane
