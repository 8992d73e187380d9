#include "ui/DisabledText.h"

#include "ui/ReadableColour.h"

#include <QApplication>
#include <QWidget>

#include <array>
#include <utility>

namespace corvane {

void keepDisabledTextReadable(QWidget* control)
{
    // From the application's palette, not the control's own: a second call
    // after a palette change starts from that palette's grey, not from ours.
    const QPalette base = QApplication::palette(control);
    QPalette palette = control->palette();
    constexpr std::array<std::pair<QPalette::ColorRole, QPalette::ColorRole>, 3> textOnFace {
        std::pair { QPalette::ButtonText, QPalette::Button },
        std::pair { QPalette::WindowText, QPalette::Window },
        std::pair { QPalette::Text, QPalette::Base },
    };
    for (const auto& [text, face] : textOnFace)
        palette.setColor(QPalette::Disabled, text,
            readableOn(
                base.color(QPalette::Disabled, text), { base.color(QPalette::Disabled, face) }, DisabledContrast));
    control->setPalette(palette);
}

} // namespace corvane
