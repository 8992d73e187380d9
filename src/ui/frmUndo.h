#pragma once

#include "app/StepOutcome.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace corvane {

// File > Undo Last Synchronization: shows which run would be undone and,
// record by record, what undoing it would restore, remove or leave alone,
// and asks before anything is changed. Cancel is the default button, so
// Enter never undoes by accident; Undo is offered only when there is
// something to put back.
class frmUndo : public QDialog {
    Q_OBJECT
public:
    frmUndo(QWidget* owner, const UndoPreview& preview);

    // The controls, for tests and screenshots.
    QLabel* heading() const { return heading_; }
    QTableWidget* records() const { return records_; }
    // The records table's column that names each record ("A1028").
    static constexpr int RecordColumn = 3;
    QPushButton* undoButton() const { return undo_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void fillRecords(const UndoOutcome& plan);

    QLabel* heading_;
    QTableWidget* records_;
    QPushButton* undo_;
    QPushButton* cancel_;
};

// "3 record(s) restored, 1 removed, 2 changed since and left alone." and
// what could not be done: the words the window shows after an undo.
QString undoResultText(const UndoOutcome& outcome);
// The same counts in one line for the status strip, which keeps saying what
// the undo did after its message is closed.
QString undoStatusText(const UndoOutcome& outcome);

} // namespace corvane
