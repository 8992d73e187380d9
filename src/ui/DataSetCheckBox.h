#pragma once

#include "app/Wizard.h"

#include <QCheckBox>

namespace corvane {

// A data-set box of the selection page: ticked, unticked, or greyed when
// Next could not prepare the data set's secondary side. The person only
// ticks and unticks; a click on a greyed box ticks it again.
class DataSetCheckBox : public QCheckBox {
    Q_OBJECT
public:
    DataSetCheckBox(const QString& caption, QWidget* parent);

    CheckState state() const;
    void setState(CheckState state);

protected:
    void nextCheckState() override;
};

} // namespace corvane
