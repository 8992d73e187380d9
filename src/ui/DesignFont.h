#pragma once

#include <QFont>

namespace corvane {

// The windows are laid out in twips around an 8-point sans-serif face. The
// desktop's sans-serif at that size keeps every caption inside the control
// designed for it; the desktop's usual 9 or 10 points would cut the longer
// ones ("Synchronize", "Enable Smart Delete") short.
QFont designFont(const QFont& desktopFont);
// The same face, bold, at a given point size (the page title is 9.75 points).
QFont designFont(const QFont& desktopFont, double pointSize, bool bold);

} // namespace corvane
