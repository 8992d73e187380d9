/*
 * Lays out a page's children against a designed size. Each tie records a child's geometry at the
 * moment it is tied. On every resize of the page, place rebuilds each tied child from that
 * recorded box plus the page's growth beyond the designed size. The event filter installed in the
 * constructor runs place on resize without any call from the page. For example, designed 400 wide
 * and now 460 gives dx 60: a right-only child at x 300 moves to 360, and a left-and-right child
 * 100 wide becomes 160.
 */
#include "ui/Anchors.h"

#include <QEvent>
#include <QWidget>

namespace corvane {

Anchors::Anchors(QWidget* page, QSize designed)
    : QObject(page)
    , page_(page)
    , designed_(designed)
{
    page->installEventFilter(this);
}

void Anchors::tie(QWidget* child, Qt::Edges edges)
{
    // The geometry is taken now, so tie each child only after it sits at its designed place; place
    // then runs at once to fit it to the page's current size.
    ties_.push_back(Tie { child, child->geometry(), edges });
    place();
}

bool Anchors::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == page_ && event->type() == QEvent::Resize)
        place();
    return QObject::eventFilter(watched, event);
}

void Anchors::place()
{
    // Never narrower than designed: the controls would overlap.
    const int dx = qMax(0, page_->width() - designed_.width());
    const int dy = qMax(0, page_->height() - designed_.height());
    for (const Tie& tie : ties_) {
        // Starts from the designed box every time, so growth never accumulates over repeated
        // resizes.
        QRect box = tie.designed;
        if (tie.edges & Qt::RightEdge) {
            if (tie.edges & Qt::LeftEdge)
                box.setWidth(box.width() + dx);
            else
                box.translate(dx, 0);
        }
        if (tie.edges & Qt::BottomEdge) {
            if (tie.edges & Qt::TopEdge)
                box.setHeight(box.height() + dy);
            else
                box.translate(0, dy);
        }
        tie.child->setGeometry(box);
    }
}

} // namespace corvane
