#pragma once

#include "base/UserInterface.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

// The password prompt: asks for a database's access password. OK hands the
// entry to the core's check, which compares it, says "Invalid Password" and
// counts wrong entries itself; the prompt stays open with the box emptied
// while the check says TryAgain. Closing the prompt with its close box is
// giving up, and so are Cancel and Escape. The entry is masked and goes
// nowhere but to the check.
class frmPassword : public QDialog {
    Q_OBJECT
public:
    explicit frmPassword(QWidget* owner);

    // Shows the prompt modally until the check answers Accepted or Refused
    // (true), or the person closes it (false).
    bool prompt(const UserInterface::PasswordRequest& request, const UserInterface::PasswordCheck& check);

    // The controls, for tests and screenshots.
    QLabel* Label2() const { return label2_; }
    QLabel* Label3() const { return label3_; }
    QLineEdit* Text1() const { return text1_; }
    QCheckBox* Check1() const { return check1_; }
    QPushButton* Command1() const { return command1_; }
    QPushButton* Command2() const { return command2_; }

private:
    void onOk();

    QLabel* label2_;
    QLabel* label3_;
    QLineEdit* text1_;
    QCheckBox* check1_;
    QPushButton* command1_;
    QPushButton* command2_;
    UserInterface::PasswordCheck check_;
};

// "&&" in a caption stands for one "&".
QString captionText(const QString& caption);

} // namespace corvane
