/*
 * Gives one view muted inactive selection colours and leaves the active ones as they are.
 */
#include "ui/SelectionColours.h"

#include "ui/ReadableColour.h"

#include <QAbstractItemView>
#include <QApplication>

namespace corvane {

void showFocusInSelection(QAbstractItemView* view)
{
    // Colours come from the application palette for this view, not from the view's own, so a later
    // call starts from the current theme.
    const QPalette base = QApplication::palette(view);
    QPalette palette = view->palette();
    const QColor muted = base.color(QPalette::Inactive, QPalette::Midlight);
    palette.setColor(QPalette::Inactive, QPalette::Highlight, muted);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
        readableOn(base.color(QPalette::Inactive, QPalette::Text), { muted }));
    view->setPalette(palette);
}

} // namespace corvane
