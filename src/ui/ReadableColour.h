#pragma once

#include <QColor>

#include <initializer_list>

namespace corvane {

// Contrast of two colours as the web's accessibility guidelines measure it:
// (lighter luminance + 0.05) / (darker luminance + 0.05), from 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

// Text at least this far from its background reads for most people.
constexpr double ReadableContrast = 4.5;
// A disabled caption: plainly dimmer than an enabled one, yet still read.
constexpr double DisabledContrast = 3.0;

// The colour itself when it reaches minimum contrast on every one of the
// backgrounds, else the same hue made darker (on light backgrounds) or
// lighter (on dark ones) just far enough that it does: the red of "To Be
// Deleted" stays red on a white grid and on a dark one.
QColor readableOn(const QColor& colour, std::initializer_list<QColor> backgrounds, double minimum = ReadableContrast);

} // namespace corvane
