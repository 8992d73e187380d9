#pragma once

#include <QTableView>

#include <functional>
#include <vector>

class QSortFilterProxyModel;

namespace corvane {

class DetailsGridModel;

// The Details grid's view. It reports where the pointer is in grid terms
// (caption row 0, record rows from 1; row and column 0 when the pointer is
// over no cell) and asks for the direction pop-up when the right button is
// pressed on the direction cell of a record row, and only there; from the
// keyboard, the Menu key or Shift+F10 asks for it on the current row.
//
// The rows can be sorted by any column (a click on its caption) and shown
// in part (all, conflicts, deletions, new, changed); every row number it
// reports is the record's row in the core's grid, whatever the order shown.
class DetailsGridView : public QTableView {
    Q_OBJECT
public:
    enum class Filter { All, Conflicts, Deletions, New, Changed };
    // The DetailsGridModel row kinds a filter shows; -1 for every row.
    static int kindsOf(Filter filter);

    explicit DetailsGridView(QWidget* parent = nullptr);

    // The rows shown: the model sorted and filtered by the view.
    void setDetailsModel(DetailsGridModel* model);

    // Column widths: the direction column as wide as "XXSync DirectionXX",
    // the key columns as wide as their captions, the content columns sharing
    // the rest; in the order key, content, direction, content, key. Where
    // the grid is too narrow for the contents to read, the key columns give
    // up room down to a key's width, their captions then cut short with an
    // ellipsis (the whole caption is the tooltip).
    void layOutColumns(int captionHeight);

    // The grid row and column of a point of the viewport.
    std::pair<int, int> cellAt(const QPoint& viewportPosition) const;

    void setFilter(Filter filter);
    Filter filter() const { return filter_; }

    // The core's grid row (1-based) of a row of the view, 0 for none.
    int detailsRowOf(const QModelIndex& viewIndex) const;
    // The current row as a core grid row, 0 for none.
    int currentDetailsRow() const { return detailsRowOf(currentIndex()); }
    // Makes the core's grid row current (when it is shown).
    void setCurrentDetailsRow(int detailsRow, int column = 0);
    // Makes the next shown row after the current one (from the top again
    // past the last) whose core grid row `wanted` accepts current, and
    // shows it; false when no shown row is wanted.
    bool goToNext(const std::function<bool(int detailsRow)>& wanted);
    // The core's grid rows of the selected rows, in the order shown; the
    // current row alone when none is selected.
    std::vector<int> selectedDetailsRows() const;

signals:
    void pointerMoved(int row, int column);
    void directionMenuRequested(int row, const QPoint& globalPosition);
    // The current row changed, by keyboard or pointer: its row in the core's
    // grid, 0 for none.
    void currentDetailsRowChanged(int row);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitKeyColumns();

    QSortFilterProxyModel* rows_ = nullptr;
    Filter filter_ = Filter::All;
    int lastReportedRow_ = 0;
    int keyCaptionWidth_ = 0; // 0 until the columns are laid out
};

} // namespace corvane
