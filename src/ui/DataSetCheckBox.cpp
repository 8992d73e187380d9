/*
 * Maps the check box's three Qt check states to and from the wizard's CheckState, and turns a
 * click into a plain two-way toggle.
 */
#include "ui/DataSetCheckBox.h"

namespace corvane {

DataSetCheckBox::DataSetCheckBox(const QString& caption, QWidget* parent)
    : QCheckBox(caption, parent)
{
}

CheckState DataSetCheckBox::state() const
{
    switch (checkState()) {
    case Qt::Checked:
        return CheckState::Ticked;
    case Qt::PartiallyChecked:
        return CheckState::Greyed;
    case Qt::Unchecked:
        break;
    }
    // Unchecked, and any value outside the enum, reads as Unticked.
    return CheckState::Unticked;
}

void DataSetCheckBox::setState(CheckState state)
{
    switch (state) {
    case CheckState::Ticked:
        setCheckState(Qt::Checked);
        break;
    case CheckState::Greyed:
        setCheckState(Qt::PartiallyChecked);
        break;
    case CheckState::Unticked:
        setCheckState(Qt::Unchecked);
        break;
    }
}

void DataSetCheckBox::nextCheckState()
{
    // Partially checked goes to checked like unchecked does, so a click never lands on the partial
    // state; clearing tristate leaves the box two-state after the click.
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    setTristate(false);
}

} // namespace corvane
