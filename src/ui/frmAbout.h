#pragma once

#include <QDialog>

class QLabel;

namespace corvane {

// The About box: the logo, "v" and the version, the tag line and the
// maker's lines, closed by OK.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* owner);

    QLabel* versionLabel() const { return version_; }

private:
    QLabel* version_;
};

} // namespace corvane
