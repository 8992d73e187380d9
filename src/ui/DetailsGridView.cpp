#include "ui/DetailsGridView.h"

#include "ui/DetailsGridModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace corvane {

DetailsGridView::DetailsGridView(QWidget* parent)
    : QTableView(parent)
{
    setObjectName(QStringLiteral("Grid"));
    setMouseTracking(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Tab leaves the grid for the next control, as everywhere on the page;
    // the arrows move within it.
    setTabKeyNavigation(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrap(false);
    // The right button belongs to the direction pop-up alone.
    setContextMenuPolicy(Qt::PreventContextMenu);
    verticalHeader()->hide();
    // Uniform rows let the view skip measuring each of 100,000 rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setMouseTracking(true);
    horizontalHeader()->installEventFilter(this);
}

void DetailsGridView::layOutColumns(int captionHeight)
{
    QHeaderView* header = horizontalHeader();
    header->setMinimumSectionSize(0);
    header->setFixedHeight(captionHeight);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(DetailsGridModel::DirectionColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    header->resizeSection(
        DetailsGridModel::DirectionColumn, fontMetrics().horizontalAdvance(QStringLiteral("XXSync DirectionXX")));
}

std::pair<int, int> DetailsGridView::cellAt(const QPoint& viewportPosition) const
{
    const QModelIndex index = indexAt(viewportPosition);
    if (!index.isValid())
        return { 0, 0 };
    return { index.row() + 1, index.column() };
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
    event->accept();
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || index.column() != DetailsGridModel::DirectionColumn)
        return;
    setCurrentIndex(index);
    emit directionMenuRequested(index.row() + 1, event->globalPosition().toPoint());
}

void DetailsGridView::keyPressEvent(QKeyEvent* event)
{
    const bool menuKey
        = event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (!menuKey || model() == nullptr || model()->rowCount() == 0) {
        QTableView::keyPressEvent(event);
        return;
    }
    event->accept();
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    const QModelIndex cell = model()->index(row, DetailsGridModel::DirectionColumn);
    setCurrentIndex(cell);
    scrollTo(cell);
    emit directionMenuRequested(row + 1, viewport()->mapToGlobal(visualRect(cell).center()));
}

bool DetailsGridView::eventFilter(QObject* watched, QEvent* event)
{
    // The captions are grid row 0.
    if (watched == horizontalHeader() && event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        const int column = horizontalHeader()->logicalIndexAt(move->position().toPoint());
        emit pointerMoved(0, column < 0 ? 0 : column);
    }
    return QTableView::eventFilter(watched, event);
}

} // namespace corvane
