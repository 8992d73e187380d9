/*
 * Measures contrast from relative luminance and, when a colour falls short on some backgrounds,
 * searches along its lightness for the nearest one that reaches the minimum on all of them.
 * readableOn first tests the colour as it is, then picks a direction from the backgrounds' mean
 * luminance, then tries evenly spaced lightness steps.
 */
#include "ui/ReadableColour.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

double channel(double value)
{
    // Turns a gamma-encoded channel in 0..1 into linear light as sRGB defines it, with a straight
    // piece near black instead of the power curve.
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

bool readsOnAll(const QColor& colour, std::initializer_list<QColor> backgrounds, double minimum)
{
    return std::all_of(backgrounds.begin(), backgrounds.end(),
        [&](const QColor& background) { return contrastRatio(colour, background) >= minimum; });
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& colour, std::initializer_list<QColor> backgrounds, double minimum)
{
    // An empty list passes readsOnAll (all_of over nothing is true), so the colour comes back as
    // it is.
    if (readsOnAll(colour, backgrounds, minimum) || backgrounds.size() == 0)
        return colour;
    double mean = 0;
    for (const QColor& background : backgrounds)
        mean += luminance(background);
    // A mean below 0.2 counts as dark: black and white together average 0.5, so the search
    // darkens.
    const bool darkBackground = mean / static_cast<double>(backgrounds.size()) < 0.2;
    // Step the lightness towards white or black, keeping hue and saturation.
    const QColor hsl = colour.toHsl();
    // Step 1 moves 1% of the way to white or black; step 100 reaches lightness 1 or 0.
    for (int step = 1; step <= 100; ++step) {
        const double lightness = darkBackground ? hsl.lightnessF() + (1.0 - hsl.lightnessF()) * step / 100.0
                                                : hsl.lightnessF() * (100 - step) / 100.0;
        const QColor candidate = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), lightness).toRgb();
        if (readsOnAll(candidate, backgrounds, minimum))
            return candidate;
    }
    // Reached only when even the extreme lightness misses the minimum on some background.
    return darkBackground ? QColor(Qt::white) : QColor(Qt::black);
}

} // namespace corvane
