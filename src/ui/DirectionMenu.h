#pragma once

#include "sync/ResultGrids.h"

#include <QMenu>

#include <array>
#include <optional>

namespace corvane {

// The pop-up of the Details grid's direction column (`mShift`): the four
// items of `mDirection`, "--->", "<---", "DELETE" and "Ignore", each enabled
// as the row's record cells allow.
class DirectionMenu : public QMenu {
    Q_OBJECT
public:
    explicit DirectionMenu(QWidget* parent = nullptr);

    // Shows the menu at a screen position and waits for a choice; nothing
    // when the menu was dismissed.
    std::optional<Direction> choose(const DirectionChoices& choices, const QPoint& globalPosition);

    // mDirection(0..4), in menu order; "MERGE" shows only where the record
    // can merge.
    QAction* item(int index) const { return items_.at(static_cast<std::size_t>(index)); }
    static constexpr std::array<Direction, 5> Order { Direction::ToSecondary, Direction::ToPrimary, Direction::Delete,
        Direction::Ignore, Direction::Merge };

private:
    std::array<QAction*, 5> items_ {};
};

} // namespace corvane
