#include "ui/DetailsGridModel.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyle>

namespace corvane {

DetailsGridModel::DetailsGridModel(GridSource grid, QObject* parent)
    : QAbstractTableModel(parent)
    , source_(std::move(grid))
{
}

int DetailsGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(source_().rows.size());
}

int DetailsGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(DetailsGrid::Captions.size());
}

QVariant DetailsGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= source_().rows.size())
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignCenter);
    const DetailsRow& row = source_().rows[static_cast<std::size_t>(index.row())];
    // A conflict stands out before Synchronize: the palette's highlight,
    // softened, behind the row, and a warning sign by its direction.
    if (row.conflict != Conflict::None) {
        if (role == Qt::BackgroundRole) {
            QColor colour = QApplication::palette().color(QPalette::Highlight);
            colour.setAlpha(70);
            return colour;
        }
        if (role == Qt::DecorationRole && index.column() == DirectionColumn)
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        if (role == Qt::AccessibleDescriptionRole)
            return QString::fromLatin1(conflictText(row.conflict));
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0:
        return QString::fromStdString(recordCellText(row, RecordSide::Primary));
    case DirectionColumn:
        return QString::fromLatin1(directionText(row.direction));
    case 2:
        return QString::fromStdString(recordCellText(row, RecordSide::Secondary));
    default:
        return {};
    }
}

QVariant DetailsGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromLatin1(DetailsGrid::Captions.at(static_cast<std::size_t>(section)));
    case Qt::FontRole: {
        QFont font = font_;
        font.setBold(true);
        return font;
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignCenter);
    default:
        return {};
    }
}

void DetailsGridModel::refresh()
{
    beginResetModel();
    endResetModel();
}

void DetailsGridModel::refreshRow(int detailsRow)
{
    const int row = detailsRow - 1;
    if (row < 0 || row >= rowCount())
        return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

} // namespace corvane
