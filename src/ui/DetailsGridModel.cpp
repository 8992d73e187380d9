/*
 * Presents the core's Details rows as a table of key, direction and key columns followed by two
 * content columns. Every call fetches the grid anew through the GridSource. Content cells call the
 * ContentSource lazily and are cached per table row and side until refresh clears the cache and
 * resets the model. Conflict rows carry a description, and undecided ones add a warning icon on
 * the direction and bold text. KindRole gives the bit mask the view's filter tests.
 */
#include "ui/DetailsGridModel.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyle>

namespace corvane {

namespace {
constexpr std::array<const char*, 2> ContentCaptions { "Primary Record", "Secondary Record" };
} // namespace

// Without a ContentSource the content columns stay empty: content returns an empty string before
// touching the cache.
DetailsGridModel::DetailsGridModel(GridSource grid, QObject* parent)
    : DetailsGridModel(std::move(grid), ContentSource(), parent)
{
}

DetailsGridModel::DetailsGridModel(GridSource grid, ContentSource content, QObject* parent)
    : QAbstractTableModel(parent)
    , source_(std::move(grid))
    , content_(std::move(content))
{
}

std::optional<RecordSide> DetailsGridModel::sideOf(int column)
{
    switch (column) {
    case 0:
    case PrimaryContentColumn:
        return RecordSide::Primary;
    case 2:
    case SecondaryContentColumn:
        return RecordSide::Secondary;
    default:
        return std::nullopt;
    }
}

QString DetailsGridModel::content(int row, RecordSide side) const
{
    if (!content_)
        return {};
    // operator[] inserts an empty pair for a row not yet read, and the slot is a reference into
    // the hash, so the assignment below fills the cache; index 0 is the primary side, 1 the
    // secondary.
    std::optional<QString>& slot = contents_[row].at(side == RecordSide::Primary ? 0 : 1);
    if (!slot)
        slot = content_(row + 1, side);
    return *slot;
}

int DetailsGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(source_().rows.size());
}

int DetailsGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(DetailsGrid::Captions.size() + ContentCaptions.size());
}

QVariant DetailsGridModel::data(const QModelIndex& index, int role) const
{
    // Rows past the end of the grid as fetched now yield nothing, which guards a grid that shrank
    // before refresh reset the views.
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= source_().rows.size())
        return {};
    // Columns from PrimaryContentColumn on are the content columns, aligned left; the key and
    // direction columns are centred.
    const bool contentColumn = index.column() >= PrimaryContentColumn;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(contentColumn ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    const DetailsRow& row = source_().rows[static_cast<std::size_t>(index.row())];
    // KindRole is answered before the conflict checks and alike in every column, so the filter can
    // read it from column 0.
    if (role == KindRole)
        return kindOf(row);
    // An undecided conflict stands out before Synchronize by a warning sign
    // by its direction and a word in it, not by a colour that could pass for
    // the selection; once decided it reads like any other row.
    if (row.conflict != Conflict::None) {
        // Key and direction cells take the conflict text as tooltip, while content cells keep
        // their own text as tooltip below; the accessible description applies in every column.
        if (role == Qt::AccessibleDescriptionRole || (role == Qt::ToolTipRole && !contentColumn))
            return QString::fromLatin1(conflictText(row.conflict))
                + (row.decided ? QStringLiteral(" - decided") : QStringLiteral(" - undecided"));
    }
    if (row.conflict != Conflict::None && !row.decided) {
        if (role == Qt::DecorationRole && index.column() == DirectionColumn)
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        if (role == Qt::FontRole) {
            QFont font = font_;
            font.setBold(true);
            return font;
        }
    }
    // A key or content cut short by its column is whole in the tooltip.
    if (role != Qt::DisplayRole && !(role == Qt::ToolTipRole && index.column() != DirectionColumn))
        return {};
    // Reached only for DisplayRole or a tooltip outside the direction column, so tooltips repeat
    // the cell's text; the direction cell has a tooltip only on a conflict row.
    switch (index.column()) {
    case 0:
        return QString::fromStdString(recordCellText(row, RecordSide::Primary));
    case DirectionColumn:
        return QString::fromLatin1(directionText(row.direction));
    case 2:
        return QString::fromStdString(recordCellText(row, RecordSide::Secondary));
    case PrimaryContentColumn:
        return content(index.row(), RecordSide::Primary);
    case SecondaryContentColumn:
        return content(index.row(), RecordSide::Secondary);
    default:
        return {};
    }
}

QVariant DetailsGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Sections below PrimaryContentColumn index DetailsGrid::Captions and the rest index
    // ContentCaptions shifted by it, so section 4 reads ContentCaptions[1].
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: // whole where a narrow column cuts the caption short
        if (section >= PrimaryContentColumn)
            return QString::fromLatin1(ContentCaptions.at(static_cast<std::size_t>(section - PrimaryContentColumn)));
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

// Conflict combines with exactly one of the other three: deletion comes first, a row missing
// either key is new, and one with both keys is changed. For example, a conflicting row with both
// keys gives 1 | 8 = 9, which passes both the Conflicts and the Changed filters.
int DetailsGridModel::kindOf(const DetailsRow& row)
{
    int kind = 0;
    if (row.conflict != Conflict::None)
        kind |= ConflictKind;
    if (row.direction == Direction::Delete)
        kind |= DeletionKind;
    else if (!row.primaryKey || !row.secondaryKey)
        kind |= NewKind;
    else
        kind |= ChangedKind;
    return kind;
}

void DetailsGridModel::refresh()
{
    // The cache is cleared before the reset so that views re-reading during the reset fetch the
    // new rows' contents, not old ones stored under the same table row.
    contents_.clear();
    beginResetModel();
    endResetModel();
}

void DetailsGridModel::refreshRow(int detailsRow)
{
    // Converts the 1-based grid row to a table row; 0 and rows past the end are ignored. Every
    // column of the row is signalled so each cell depending on the row's state repaints, while its
    // cached contents are kept.
    const int row = detailsRow - 1;
    if (row < 0 || row >= rowCount())
        return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

} // namespace corvane
