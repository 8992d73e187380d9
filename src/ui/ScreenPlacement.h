#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>

namespace corvane {

// Where a window's frame (title bar and borders included) goes so that it
// lies whole on one of the screens' available areas: on the one already
// holding most of it, else on the first (the primary screen), moved as
// little as needed. A frame larger than the area keeps its top left edge on
// the screen, so the title bar can always be reached. Returns the frame's
// new top left.
QPoint placeOnScreens(const QRect& frame, const QList<QRect>& areas);

// The frame around a window's inside before the desktop has drawn one: the
// desktop's own once known, else a title bar and borders as the style
// draws them.
QMargins expectedFrameMargins(const QMargins& known, int titleBarHeight, int borderWidth);

} // namespace corvane
