/*
 * Converts between twips and pixels at the primary screen's logical dpi, read again on each call.
 */
#include "ui/Twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace corvane {

namespace {
constexpr double TwipsPerInch = 1440.0;
constexpr double DesignDpi = 96.0;
} // namespace

double logicalDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A missing screen or a dpi of 0 or less falls back to 96, which also keeps pixelsToTwips from
    // dividing by zero.
    if (screen == nullptr || screen->logicalDotsPerInch() <= 0)
        return DesignDpi;
    return screen->logicalDotsPerInch();
}

int twipsToPixels(int twips)
{
    // Rounded to the nearest pixel: 1440 twips is 96 px at 96 dpi and 144 px at 144 dpi.
    return static_cast<int>(std::lround(twips * logicalDpi() / TwipsPerInch));
}

int pixelsToTwips(int pixels)
{
    return static_cast<int>(std::lround(pixels * TwipsPerInch / logicalDpi()));
}

QRect twipsRect(int left, int top, int width, int height)
{
    return { twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height) };
}

} // namespace corvane
