#pragma once

class QAbstractItemView;

namespace corvane {

// Lets a view's selection show whether the view has the keyboard: while
// another control has it, the selected row is drawn in a muted face (still
// readable, 4.5:1) instead of the highlight, so the grid and the pane below
// it never look alike. Call again when the palette changes.
void showFocusInSelection(QAbstractItemView* view);

} // namespace corvane
