/*
 * Builds the confirmation dialog for undoing one journaled run, and phrases the texts shown once
 * an undo has been done. headingText sums up the run and the plan's counts, and fillRecords lists
 * each UndoItem of the plan as one table row. undoStatusText and undoResultText describe an
 * UndoOutcome afterwards. All three count "left alone" records through leftAlone, which works it
 * out from the items, whereas the restored and removed counts come ready in the outcome.
 */
#include "ui/frmUndo.h"

#include "app/VersionSummary.h"
#include "database/RecordCellText.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

// One phrase for each action; only Unreachable adds a detail, the reason the item carries.
QString actionText(const UndoItem& item)
{
    switch (item.action) {
    case UndoAction::Restore:
        return QStringLiteral("will be put back");
    case UndoAction::Remove:
        return QStringLiteral("will be removed");
    case UndoAction::AlreadyUndone:
        return QStringLiteral("is as before already");
    case UndoAction::ChangedSince:
        return QStringLiteral("changed since: left alone");
    case UndoAction::Unreachable:
        return QStringLiteral("cannot be undone: ") + item.why;
    }
    // Reached only by a value outside the listed actions; the cell is then left blank.
    return QString();
}

// Counts only ChangedSince items; AlreadyUndone and Unreachable items are not part of this number.
std::int64_t leftAlone(const UndoOutcome& outcome)
{
    return std::count_if(outcome.items.begin(), outcome.items.end(),
        [](const UndoItem& item) { return item.action == UndoAction::ChangedSince; });
}

QString headingText(const UndoPreview& preview)
{
    // Dereferenced without a check, so a preview handed to this dialog must carry a run.
    const JournalRun& run = *preview.run;
    QString text = QStringLiteral("Undo the synchronisation of %1 (UTC)?\n%2\n\n").arg(run.started, run.job);
    text += QStringLiteral("%1 record(s) will be put back as they were, %2 made by it will be removed, "
                           "%3 changed since will be left alone.")
                .arg(preview.plan.restored)
                .arg(preview.plan.removed)
                .arg(leftAlone(preview.plan));
    // A run whose journal outcome still reads "running" never recorded an end, so the heading
    // calls it interrupted.
    if (run.outcome == QLatin1String("running"))
        text += QStringLiteral("\nThis synchronisation was interrupted.");
    return text;
}

} // namespace

frmUndo::frmUndo(QWidget* owner, const UndoPreview& preview)
    : QDialog(owner)
    , heading_(new QLabel(this))
    , records_(new QTableWidget(this))
{
    setWindowTitle(QStringLiteral("Undo Last Synchronization"));
    setObjectName(QStringLiteral("frmUndo"));
    heading_->setWordWrap(true);
    heading_->setText(headingText(preview));
    heading_->setObjectName(QStringLiteral("heading"));
    fillRecords(preview.plan);

    auto* buttons = new QDialogButtonBox(this);
    undo_ = buttons->addButton(QStringLiteral("&Undo"), QDialogButtonBox::AcceptRole);
    cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
    undo_->setAutoDefault(false);
    cancel_->setDefault(true);
    // Enabled only when something would change: a plan holding nothing but changed-since items
    // gives 0 + 0 and leaves Undo greyed.
    undo_->setEnabled(preview.plan.restored + preview.plan.removed > 0);
    undo_->setAccessibleName(QStringLiteral("Undo the synchronisation"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    layout->addWidget(records_, 1);
    layout->addWidget(buttons);
    // The opening size in pixels; the layout lets the table take any extra room.
    resize(720, 420);
    cancel_->setFocus();
}

void frmUndo::fillRecords(const UndoOutcome& plan)
{
    // The record named as the Details grid names it, and each version by
    // what it holds: the one there now and the one the sync replaced.
    const QStringList headers { QStringLiteral("Data Set"), QStringLiteral("Side"), QStringLiteral("Change"),
        QStringLiteral("Record"), QStringLiteral("Now"), QStringLiteral("Before the sync"), QStringLiteral("Undo"),
        QStringLiteral("File") };
    records_->setObjectName(QStringLiteral("records"));
    records_->setAccessibleName(QStringLiteral("Records the synchronisation changed"));
    records_->setColumnCount(static_cast<int>(headers.size()));
    records_->setHorizontalHeaderLabels(headers);
    // The row count is set from the item count beforehand, and row advances once per item, so
    // every row is filled.
    records_->setRowCount(static_cast<int>(plan.items.size()));
    records_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    records_->setSelectionBehavior(QAbstractItemView::SelectRows);
    records_->setWordWrap(false);
    records_->verticalHeader()->hide();
    int row = 0;
    for (const UndoItem& item : plan.items) {
        const JournalEntry& entry = item.entry;
        // The cells must stay in the order of headers, since column i takes cells[i].
        const QStringList cells { entry.caption,
            entry.secondary ? QStringLiteral("Secondary") : QStringLiteral("Primary"), journalChangeText(entry.change),
            QString::fromStdString(recordCellText(entry.dataSet, entry.key)), versionSummary(entry.dataSet, item.now),
            versionSummary(entry.dataSet, entry.before), actionText(item), entry.database.file };
        for (int column = 0; column < cells.size(); ++column) {
            auto* cell = new QTableWidgetItem(cells[column]);
            // Each cell's tooltip holds its whole text, which matters for the columns narrowed
            // below.
            cell->setToolTip(cells[column]);
            records_->setItem(row, column, cell);
        }
        ++row;
    }
    records_->resizeColumnsToContents();
    // A long note would push the rest out of sight; the tooltip holds it whole.
    const int widest = records_->fontMetrics().averageCharWidth() * 40;
    // These are the Now and Before the sync columns; std::min only narrows them and never widens a
    // column that fits.
    for (const int column : { RecordColumn + 1, RecordColumn + 2 })
        records_->setColumnWidth(column, std::min(records_->columnWidth(column), widest));
    // The File column stretches to fill whatever width is left.
    records_->horizontalHeader()->setStretchLastSection(true);
}

QString undoStatusText(const UndoOutcome& outcome)
{
    // The prefix is chosen by complete; the counts line is the same in both cases.
    return (outcome.complete ? QStringLiteral("Undone: ") : QStringLiteral("Undone in part: "))
        + QStringLiteral("%1 record(s) put back, %2 removed, %3 changed since and left alone.")
              .arg(outcome.restored)
              .arg(outcome.removed)
              .arg(leftAlone(outcome));
}

QString undoResultText(const UndoOutcome& outcome)
{
    QString text = QStringLiteral("%1 record(s) put back, %2 removed, %3 changed since and left alone.")
                       .arg(outcome.restored)
                       .arg(outcome.removed)
                       .arg(leftAlone(outcome));
    // The note goes first, so the incomplete case is read before the counts.
    if (!outcome.complete)
        text.prepend(QStringLiteral("The synchronisation was not undone completely.\n"));
    // Each error the undo reported goes on a line of its own after the counts.
    for (const QString& error : outcome.errors)
        text += QLatin1Char('\n') + error;
    return text;
}

} // namespace corvane
