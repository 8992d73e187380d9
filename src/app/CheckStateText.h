#pragma once

#include "app/Wizard.h"

#include <QString>

#include <optional>

namespace corvane {

// A data-set box's state as stored in a .sync file or the settings: a number,
// rounded to the nearest whole one (a half to the even neighbour), that must
// be 0, 1 or 2. nullopt for anything else, an empty text included.
std::optional<CheckState> checkStateFromText(const QString& text);

// "0" or "1"; a greyed box is kept as ticked.
QString settingsTextOf(CheckState state);

} // namespace corvane
