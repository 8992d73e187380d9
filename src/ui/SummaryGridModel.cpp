#include "ui/SummaryGridModel.h"

#include "ui/ReadableColour.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPalette>

namespace corvane {

SummaryGridModel::SummaryGridModel(GridSource grid, QObject* parent)
    : QAbstractTableModel(parent)
    , source_(std::move(grid))
{
}

int SummaryGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : SummaryGrid::RowCount;
}

int SummaryGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : SummaryGrid::ColumnCount;
}

QVariant SummaryGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row();
    const int column = index.column();
    const bool label = column == 1 && row > SummaryGrid::Header;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // The wizard writes an FTP location here with its password masked.
        return source_().cell(row, column);
    case Qt::FontRole:
        // A conflict to look at stands out like the header and labels.
        if (row == SummaryGrid::Header || label || (row == SummaryGrid::Conflicts && hasConflicts())) {
            QFont font = font_;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::BackgroundRole:
        if (label)
            return QApplication::palette().brush(QPalette::Button);
        return {};
    case Qt::ForegroundRole:
        // Red, as dark or light as it takes to read on both the cells and
        // the label column under whatever palette is in force.
        if (row == SummaryGrid::ToBeDeleted) {
            const QPalette palette = QApplication::palette();
            if (source_().deletionsHighlighted)
                return QBrush(
                    readableOn(QColor(255, 0, 0), { palette.color(QPalette::Base), palette.color(QPalette::Button) }));
        }
        // The label column is drawn on the button face, in its own text colour.
        if (label)
            return QApplication::palette().brush(QPalette::ButtonText);
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignHCenter | Qt::AlignTop);
    default:
        return {};
    }
}

bool SummaryGridModel::hasConflicts() const
{
    return source_().cell(SummaryGrid::Conflicts, 0).toLongLong() > 0;
}

void SummaryGridModel::refresh()
{
    emit dataChanged(index(0, 0), index(SummaryGrid::RowCount - 1, SummaryGrid::ColumnCount - 1));
}

} // namespace corvane
