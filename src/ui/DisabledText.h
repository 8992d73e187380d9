#pragma once

class QWidget;

namespace corvane {

// Gives a control's disabled captions (button, window and box text) at least
// DisabledContrast against the face they are drawn on, from the palette the
// application gives that kind of control: the styles' own disabled grey
// reads at 1.6:1 on a light face and 1.7:1 on a dark one. Call again when
// the palette changes.
void keepDisabledTextReadable(QWidget* control);

} // namespace corvane
