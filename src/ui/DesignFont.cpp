/*
 * Derives the design fonts by copying the desktop's font and changing only its point size and
 * weight, so family and other attributes carry over.
 */
#include "ui/DesignFont.h"

namespace corvane {

namespace {
constexpr double DesignPointSize = 8.0;
} // namespace

QFont designFont(const QFont& desktopFont)
{
    return designFont(desktopFont, DesignPointSize, false);
}

QFont designFont(const QFont& desktopFont, double pointSize, bool bold)
{
    QFont font = desktopFont;
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

} // namespace corvane
