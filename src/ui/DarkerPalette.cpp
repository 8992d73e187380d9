/*
 * Builds a fixed dark QPalette from one colour string per colour role, indexed by the role's
 * numeric value and applied to every colour group, then greys the texts of the disabled group.
 */
#include "ui/DarkerPalette.h"

#include <QColor>
#include <QStringList>

namespace corvane {

QPalette darkerPalette()
{
    // qt6ct's colors/darker.conf, its active colours in the order of
    // QPalette::ColorRole; the disabled texts in grey.
    const QStringList colours = QStringLiteral(
        "#ffffffff, #ff424245, #ff979797, #ff5e5c5b, #ff302f2e, #ff4a4947, #ffffffff, #ffffffff, #ffffffff, "
        "#ff3d3d3d, #ff222020, #ffe7e4e0, #ff12608a, #fff9f9f9, #ff0986d3, #ffa70b06, #ff5c5b5a, #ffffffff, "
        "#ff3f3f36, #ffffffff, #80ffffff")
                                    .split(QStringLiteral(", "));
    QPalette palette;
    // The list index is taken as the ColorRole value, so the list must follow the enum's order;
    // roles past the list's end keep their default colours.
    for (int role = 0; role < colours.size(); ++role) {
        // NoRole has no colour, so its slot in the list is passed over.
        if (role != QPalette::NoRole)
            palette.setColor(QPalette::All, QPalette::ColorRole(role), QColor::fromString(colours.at(role)));
    }
    // Set after the loop so they override the All-group colours for the Disabled group only.
    for (QPalette::ColorRole role :
        { QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText })
        palette.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    return palette;
}

} // namespace corvane
