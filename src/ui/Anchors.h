#pragma once

#include <QObject>
#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

namespace corvane {

// Keeps the controls of a page laid out as designed at its designed size
// and, when the page grows, moves or stretches each by the edges it is tied
// to: tied left and right it widens, tied right only it moves right; the
// same for top and bottom. A control tied to nothing but the top left
// stays where it is.
class Anchors : public QObject {
public:
    // Watches page, designed at this size.
    Anchors(QWidget* page, QSize designed);

    // Ties child (of the page) by its geometry now to these edges.
    void tie(QWidget* child, Qt::Edges edges);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    struct Tie {
        QWidget* child;
        QRect designed;
        Qt::Edges edges;
    };
    QWidget* page_;
    QSize designed_;
    std::vector<Tie> ties_;
};

} // namespace corvane
