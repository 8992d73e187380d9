/*
 * Shows a DetailsGridModel through a private sort-and-filter proxy and translates between view
 * rows and the core's 1-based grid rows, which the signals and row methods use. Pointer motion
 * over cells and captions becomes pointerMoved. A right press on a direction cell, or the menu
 * key, becomes directionMenuRequested. Changes of the current row are reported once each through
 * lastReportedRow_. layOutColumns sets the columns, and fitKeyColumns refits the key columns on
 * every resize once that has run.
 */
#include "ui/DetailsGridView.h"

#include "ui/DetailsGridModel.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSortFilterProxyModel>

#include <algorithm>

namespace corvane {

namespace {

// The rows of one kind (or all), sorted by the column chosen; before any
// choice in the order the analysis found them.
class DetailsRows : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // invalidateFilter re-runs filterAcceptsRow over the source rows, so a new filter reshapes the
    // view without a model reset.
    void setKinds(int kinds)
    {
        kinds_ = kinds;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override
    {
        // -1 has every bit set and stands for no filter; otherwise a row passes when its kind
        // shares a bit with kinds_, so kind 9 passes kinds 1 and 8.
        if (kinds_ == -1)
            return true;
        // The kind is the same in every column, so column 0 suffices.
        const QModelIndex cell = sourceModel()->index(sourceRow, 0, sourceParent);
        return (cell.data(DetailsGridModel::KindRole).toInt() & kinds_) != 0;
    }

private:
    int kinds_ = -1;
};

} // namespace

DetailsGridView::DetailsGridView(QWidget* parent)
    : QTableView(parent)
{
    setObjectName(QStringLiteral("Grid"));
    // Tracking delivers mouseMoveEvent without a button held, so pointerMoved follows the pointer
    // freely.
    setMouseTracking(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Shift and Ctrl select several rows, to give them one direction.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab leaves the grid for the next control, as everywhere on the page;
    // the arrows move within it.
    setTabKeyNavigation(false);
    setWordWrap(false);
    // The right button belongs to the direction pop-up alone.
    setContextMenuPolicy(Qt::PreventContextMenu);
    verticalHeader()->hide();
    // Uniform rows let the view skip measuring each of 100,000 rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    // A caption cut short by a narrow column ends in an ellipsis (the model
    // gives the whole caption as tooltip).
    horizontalHeader()->setTextElideMode(Qt::ElideRight);
    horizontalHeader()->setMouseTracking(true);
    // The filter turns pointer moves over the captions into pointerMoved for row 0; header
    // tracking lets those moves arrive without a button held.
    horizontalHeader()->installEventFilter(this);
}

void DetailsGridView::setDetailsModel(DetailsGridModel* model)
{
    // The proxy is parented to the view; setSourceModel leaves ownership of the source model with
    // the caller.
    auto* rows = new DetailsRows(this);
    rows->setSourceModel(model);
    rows->setSortCaseSensitivity(Qt::CaseInsensitive);
    rows_ = rows;
    setModel(rows_);
    // Sorted only once the person clicks a caption.
    horizontalHeader()->setSortIndicatorClearable(true);
    // Indicator -1 with sorting enabled keeps the proxy in source order until a caption is
    // clicked; clearable lets a further click return to that order.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
    // After a reset no row is current; reporting 0 and resetting lastReportedRow_ keeps the next
    // real change from being dropped as a repeat.
    connect(rows_, &QAbstractItemModel::modelReset, this, [this] {
        lastReportedRow_ = 0;
        emit currentDetailsRowChanged(0);
    });
}

void DetailsGridView::layOutColumns(int captionHeight)
{
    QHeaderView* header = horizontalHeader();
    // A zero minimum lets fitKeyColumns shrink the key columns below the header's default minimum.
    header->setMinimumSectionSize(0);
    header->setFixedHeight(captionHeight);
    // Fixed row height: the text height plus 4 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    // As wide as their bold captions; the content columns take the rest.
    QFont bold = horizontalHeader()->font();
    bold.setBold(true);
    // The caption text measured in bold plus 12 pixels of margin sets the width of both key
    // columns.
    keyCaptionWidth_ = QFontMetrics(bold).horizontalAdvance(QStringLiteral("Secondary Record #")) + 12;
    for (int column : { 0, 2 }) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        header->resizeSection(column, keyCaptionWidth_);
    }
    header->setSectionResizeMode(DetailsGridModel::DirectionColumn, QHeaderView::Fixed);
    header->resizeSection(
        DetailsGridModel::DirectionColumn, fontMetrics().horizontalAdvance(QStringLiteral("XXSync DirectionXX")));
    // Without both content columns (no model, or fewer columns) the layout stops after the three
    // fixed columns.
    if (model() == nullptr || model()->columnCount() <= DetailsGridModel::SecondaryContentColumn)
        return;
    header->setSectionResizeMode(DetailsGridModel::PrimaryContentColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(DetailsGridModel::SecondaryContentColumn, QHeaderView::Stretch);
    // Shown as: key, its content, direction, the other content, its key.
    header->moveSection(header->visualIndex(DetailsGridModel::PrimaryContentColumn), 1);
    header->moveSection(header->visualIndex(DetailsGridModel::SecondaryContentColumn), 3);
    fitKeyColumns();
}

void DetailsGridView::fitKeyColumns()
{
    // Does nothing until layOutColumns has measured the captions.
    if (keyCaptionWidth_ == 0 || model() == nullptr
        || model()->columnCount() <= DetailsGridModel::SecondaryContentColumn)
        return;
    // Each content column wants room for a date and a short text.
    const int contentWanted
        = fontMetrics().horizontalAdvance(QStringLiteral("05-Mar-01 ")) + 28 * fontMetrics().averageCharWidth();
    const int keyLeast = fontMetrics().horizontalAdvance(QStringLiteral("A0000000")) + 12;
    // room is what the two key columns have left after the direction column and the two content
    // columns' wanted width. Each key column gets half, clamped between a key's width and the
    // caption width, and std::max keeps the upper bound at or above the lower one as std::clamp
    // requires. For example, a 900-pixel viewport, a 150-pixel direction column and 250 wanted per
    // content column give room 250, so 125 each if that lies in range.
    const int room = viewport()->width() - columnWidth(DetailsGridModel::DirectionColumn) - 2 * contentWanted;
    const int key = std::clamp(room / 2, keyLeast, std::max(keyLeast, keyCaptionWidth_));
    // Resizing only on a change avoids a section-resize round trip on every viewport resize.
    for (int column : { 0, 2 })
        if (columnWidth(column) != key)
            horizontalHeader()->resizeSection(column, key);
}

void DetailsGridView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // Refitted after the base handling, so the key columns follow every change of the view's
    // width.
    fitKeyColumns();
}

void DetailsGridView::setFilter(Filter filter)
{
    filter_ = filter;
    // The current grid row is read before the filter changes, because the proxy rows it maps
    // through are rebuilt.
    const int before = currentDetailsRow();
    if (auto* rows = static_cast<DetailsRows*>(rows_))
        rows->setKinds(kindsOf(filter));
    // Restored only if the row is still shown; a hidden row maps to an invalid index and
    // setCurrentDetailsRow then does nothing.
    if (before != 0)
        setCurrentDetailsRow(before);
    // Reports any change currentChanged did not, and lastReportedRow_ keeps one it already
    // reported from being sent twice.
    if (currentDetailsRow() != lastReportedRow_) {
        lastReportedRow_ = currentDetailsRow();
        emit currentDetailsRowChanged(lastReportedRow_);
    }
}

int DetailsGridView::detailsRowOf(const QModelIndex& viewIndex) const
{
    if (!viewIndex.isValid())
        return 0;
    // Maps through the proxy so the result is the source row whatever the sorting or filter; table
    // row r is grid row r + 1.
    const QModelIndex source = rows_ != nullptr ? rows_->mapToSource(viewIndex) : viewIndex;
    return source.isValid() ? source.row() + 1 : 0;
}

void DetailsGridView::setCurrentDetailsRow(int detailsRow, int column)
{
    if (rows_ == nullptr || detailsRow < 1)
        return;
    // Grid row to source index, then to the proxy; a filtered-out row gives an invalid index and
    // the current row stays.
    const QModelIndex shown = rows_->mapFromSource(rows_->sourceModel()->index(detailsRow - 1, column));
    if (shown.isValid())
        setCurrentIndex(shown);
}

bool DetailsGridView::goToNext(const std::function<bool(int detailsRow)>& wanted)
{
    if (model() == nullptr)
        return false;
    const int rows = model()->rowCount();
    // With no current index the search starts from -1, so step 1 lands on view row 0.
    const int from = currentIndex().isValid() ? currentIndex().row() : -1;
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    for (int step = 1; step <= rows; ++step) {
        // Adding rows keeps the value non-negative before the modulo, and steps run 1 to rows, so
        // the current row is tested last: with 5 rows and current row 3 it tests 4, 0, 1, 2, 3.
        // With no rows the loop never runs and no modulo by zero occurs.
        const QModelIndex candidate = model()->index((from + step + rows) % rows, column);
        if (wanted(detailsRowOf(candidate))) {
            setCurrentIndex(candidate);
            scrollTo(candidate);
            return true;
        }
    }
    return false;
}

std::vector<int> DetailsGridView::selectedDetailsRows() const
{
    std::vector<int> rows;
    if (selectionModel() != nullptr) {
        // selectedRows gives one index per fully selected row; sorting by view row makes the
        // result follow the order shown rather than the order of selection.
        QModelIndexList selected = selectionModel()->selectedRows();
        std::sort(selected.begin(), selected.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        for (const QModelIndex& index : selected)
            rows.push_back(detailsRowOf(index));
    }
    if (rows.empty() && currentDetailsRow() != 0)
        rows.push_back(currentDetailsRow());
    return rows;
}

std::pair<int, int> DetailsGridView::cellAt(const QPoint& viewportPosition) const
{
    const QModelIndex index = indexAt(viewportPosition);
    if (!index.isValid())
        return { 0, 0 };
    return { detailsRowOf(index), index.column() };
}

void DetailsGridView::mouseMoveEvent(QMouseEvent* event)
{
    const auto [row, column] = cellAt(event->position().toPoint());
    emit pointerMoved(row, column);
    QTableView::mouseMoveEvent(event);
}

void DetailsGridView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton) {
        QTableView::mousePressEvent(event);
        return;
    }
    // The right press is accepted here and never reaches the base class, so it cannot move the
    // selection on its own.
    event->accept();
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || index.column() != DetailsGridModel::DirectionColumn)
        return;
    // On a row of a selection the selection stays: the direction goes to all of it.
    if (selectionModel()->isRowSelected(index.row(), index.parent()))
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    else
        setCurrentIndex(index);
    emit directionMenuRequested(detailsRowOf(index), event->globalPosition().toPoint());
}

void DetailsGridView::keyPressEvent(QKeyEvent* event)
{
    const bool menuKey
        = event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    // With no rows the menu key falls through to the base handling, so directionMenuRequested
    // never names a missing row.
    if (!menuKey || model() == nullptr || model()->rowCount() == 0) {
        QTableView::keyPressEvent(event);
        return;
    }
    event->accept();
    // With no current index the first shown row is used; the cell is scrolled into view first so
    // the menu opens at its on-screen centre.
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    const QModelIndex cell = model()->index(row, DetailsGridModel::DirectionColumn);
    // As with the right button, a selected row keeps the whole selection so the direction goes to
    // all of it.
    if (selectionModel()->isRowSelected(row, QModelIndex()))
        selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
    else
        setCurrentIndex(cell);
    scrollTo(cell);
    emit directionMenuRequested(detailsRowOf(cell), viewport()->mapToGlobal(visualRect(cell).center()));
}

void DetailsGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    const int row = detailsRowOf(current);
    // Only a change of row is reported; moving between cells of the same row emits nothing.
    if (row != lastReportedRow_) {
        lastReportedRow_ = row;
        emit currentDetailsRowChanged(row);
    }
}

void DetailsGridView::focusInEvent(QFocusEvent* event)
{
    // Coming in by the keyboard, a row is current at once, so the arrows
    // and the Menu key act on a row that is marked as such.
    if (!currentIndex().isValid() && model() != nullptr && model()->rowCount() > 0)
        setCurrentIndex(model()->index(0, 0));
    QTableView::focusInEvent(event);
}

bool DetailsGridView::eventFilter(QObject* watched, QEvent* event)
{
    // The captions are grid row 0.
    if (watched == horizontalHeader() && event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        const int column = horizontalHeader()->logicalIndexAt(move->position().toPoint());
        // Outside any caption logicalIndexAt gives -1, reported as column 0.
        emit pointerMoved(0, column < 0 ? 0 : column);
    }
    // The event is never consumed here, so the header still handles it.
    return QTableView::eventFilter(watched, event);
}

int DetailsGridView::kindsOf(Filter filter)
{
    switch (filter) {
    case DetailsGridView::Filter::Conflicts:
        return DetailsGridModel::ConflictKind;
    case DetailsGridView::Filter::Deletions:
        return DetailsGridModel::DeletionKind;
    case DetailsGridView::Filter::New:
        return DetailsGridModel::NewKind;
    case DetailsGridView::Filter::Changed:
        return DetailsGridModel::ChangedKind;
    case DetailsGridView::Filter::All:
        break;
    }
    // All, and any value outside the enum, maps to -1, which the proxy takes as no filter.
    return -1;
}

} // namespace corvane
