/*
 * A context menu with one action per entry of Order, each action carrying its index in Order as
 * data. choose enables the entries a row allows, runs the menu modally at a screen point, and maps
 * the chosen action back to its Direction.
 */
#include "ui/DirectionMenu.h"

namespace corvane {

DirectionMenu::DirectionMenu(QWidget* parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("mShift"));
    for (std::size_t i = 0; i < Order.size(); ++i) {
        // Plain texts: "--->" and "<---" hold no access key.
        items_[i] = addAction(QString::fromLatin1(directionText(Order[i])));
        items_[i]->setObjectName(QStringLiteral("mDirection%1").arg(i));
        items_[i]->setData(static_cast<int>(i));
    }
}

std::optional<Direction> DirectionMenu::choose(const DirectionChoices& choices, const QPoint& globalPosition)
{
    // items_[0] to items_[4] are matched to the choices by their position in Order, so reordering
    // Order means changing these lines to match.
    items_[0]->setEnabled(choices.toSecondary);
    items_[1]->setEnabled(choices.toPrimary);
    items_[2]->setEnabled(choices.remove);
    items_[3]->setEnabled(choices.ignore);
    items_[4]->setEnabled(choices.merge);
    // Merge disappears when not allowed, while the other entries only grey out.
    items_[4]->setVisible(choices.merge);
    const QAction* chosen = exec(globalPosition);
    // exec returns null when the menu is dismissed without a choice, which yields nullopt.
    if (chosen == nullptr)
        return std::nullopt;
    return Order.at(static_cast<std::size_t>(chosen->data().toInt()));
}

} // namespace corvane
