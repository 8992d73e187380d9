#pragma once

#include "sync/ResultGrids.h"

#include <QAbstractTableModel>
#include <QFont>

namespace corvane {

// The Summary grid as a table: 9 rows by 3 columns over the core's cells.
// Row 0 is bold; the labels of column 1 are bold on the button face; row 6
// ("To Be Deleted") is red while the core highlights deletions; every cell
// is centred at the top. FTP passwords in the locations row never show.
class SummaryGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SummaryGridModel(const SummaryGrid& grid, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The face of the grid's text; bold cells use it in bold.
    void setFont(const QFont& font) { font_ = font; }

    // The core changed the cells.
    void refresh();

private:
    QFont font_;
    const SummaryGrid& grid_;
};

} // namespace corvane
