/*
 * Pure rectangle arithmetic for putting windows on screen: placeOnScreens picks the area holding
 * most of the frame and clamps the frame into it, and expectedFrameMargins guesses the frame
 * before the desktop has reported one.
 */
#include "ui/ScreenPlacement.h"

#include <QtGlobal>

namespace corvane {

QPoint placeOnScreens(const QRect& frame, const QList<QRect>& areas)
{
    QRect best;
    qint64 bestArea = 0;
    for (const QRect& area : areas) {
        if (area.contains(frame))
            return frame.topLeft();
        const QRect overlap = area.intersected(frame);
        // A 64-bit product keeps large overlaps from overflowing int.
        const qint64 size = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        if (size > bestArea) {
            bestArea = size;
            best = area;
        }
    }
    if (bestArea == 0 && !areas.isEmpty())
        best = areas.first();
    if (best.isEmpty())
        return frame.topLeft();
    // qMax keeps the upper bound at least the left edge: for an area spanning x 0..1919 and a
    // frame 2000 wide, the bound is max(0, -80) = 0, so x is 0.
    const int x = qBound(best.left(), frame.x(), qMax(best.left(), best.right() + 1 - frame.width()));
    const int y = qBound(best.top(), frame.y(), qMax(best.top(), best.bottom() + 1 - frame.height()));
    return { x, y };
}

QMargins expectedFrameMargins(const QMargins& known, int titleBarHeight, int borderWidth)
{
    if (!known.isNull())
        return known;
    // The title bar adds to the top margin only.
    return { borderWidth, titleBarHeight + borderWidth, borderWidth, borderWidth };
}

} // namespace corvane
