#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

namespace corvane {

class Wizard;

// The record of the selected Details row, field by field: the base version
// (as both sides held it at the last sync, where the state kept it), each
// side's version and, where the row merges, what Synchronize writes. Fields
// that changed are marked in words and bold, not by colour alone. For a
// field changed differently on both sides the person picks the side whose
// value the merge keeps: the two buttons, or Space on the field's row. The
// fields that changed come first; those that did not are folded away until
// asked for.
class RecordComparisonPane : public QWidget {
    Q_OBJECT
public:
    RecordComparisonPane(Wizard& wizard, QWidget* parent = nullptr);

    // Shows Details row detailsRow (1-based; 0: none).
    void showRow(int detailsRow);
    int shownRow() const { return row_; }
    QTableWidget* table() const { return table_; }
    // Shows or folds the fields that did not change.
    QPushButton* unchangedToggle() const { return showUnchanged_; }

signals:
    // A choice changed the row's direction or merge result.
    void rowChanged(int detailsRow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void keepSide(bool primary);
    void updateButtons();
    std::int16_t currentConflictField() const; // 0: the current field is no conflict

    Wizard& wizard_;
    int row_ = 0;
    QLabel* heading_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* keepPrimary_ = nullptr;
    QPushButton* keepSecondary_ = nullptr;
    QPushButton* showUnchanged_ = nullptr;
};

} // namespace corvane
