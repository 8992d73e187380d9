#pragma once

#include <QTableView>

namespace corvane {

// The Details grid's view. It reports where the pointer is in grid terms
// (caption row 0, record rows from 1; row and column 0 when the pointer is
// over no cell) and asks for the direction pop-up when the right button is
// pressed on the direction cell of a record row, and only there; from the
// keyboard, the Menu key or Shift+F10 asks for it on the current row.
class DetailsGridView : public QTableView {
    Q_OBJECT
public:
    explicit DetailsGridView(QWidget* parent = nullptr);

    // Column widths: the direction column as wide as "XXSync DirectionXX",
    // the two record columns sharing the rest equally.
    void layOutColumns(int captionHeight);

    // The grid row and column of a point of the viewport.
    std::pair<int, int> cellAt(const QPoint& viewportPosition) const;

signals:
    void pointerMoved(int row, int column);
    void directionMenuRequested(int row, const QPoint& globalPosition);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace corvane
