#include "app/CheckStateText.h"

#include "database/TimeStamps.h"

#include <QLocale>

#include <cmath>

namespace corvane {

std::optional<CheckState> checkStateFromText(const QString& text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    double value = userLocale().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // nearbyint rounds a half to the even neighbour in the default mode.
    const double rounded = std::nearbyint(value);
    if (rounded == 0)
        return CheckState::Unticked;
    if (rounded == 1)
        return CheckState::Ticked;
    if (rounded == 2)
        return CheckState::Greyed;
    return std::nullopt;
}

QString settingsTextOf(CheckState state)
{
    return state == CheckState::Unticked ? QStringLiteral("0") : QStringLiteral("1");
}

} // namespace corvane
