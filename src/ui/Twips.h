#pragma once

#include <QRect>

namespace corvane {

// Window layouts are designed in twips (1/1440 inch): 15 twips a pixel at
// 96 dots per inch. Converting with the screen's real logical dpi keeps the
// windows as designed on normal and high-density screens alike.

// The logical dots per inch of the primary screen (96 when there is none).
double logicalDpi();
int twipsToPixels(int twips);
int pixelsToTwips(int pixels);
// A rectangle given in twips, relative to its parent, in pixels.
QRect twipsRect(int left, int top, int width, int height);

} // namespace corvane
