#pragma once

#include <QPalette>

namespace corvane {

// The dark colour scheme a person picks in qt6ct ("darker") for the Fusion
// style: the dark palette the wizard's colours are measured and shown on.
QPalette darkerPalette();

} // namespace corvane
