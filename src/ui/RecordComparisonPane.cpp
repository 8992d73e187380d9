/*
 * Shows one Details row field by field from the Wizard's compareRecord result and lets the person
 * settle field conflicts. showRow stores the 1-based row, and refresh rebuilds the table from
 * nothing each time; the unchanged toggle and every choice run it again. Each name cell keeps the
 * field number and a settleable-conflict flag in user roles, which currentConflictField reads back
 * to enable the buttons and to route the buttons and Space through keepSide to
 * Wizard::setFieldChoice. After a choice rowChanged tells listeners the row's direction or merge
 * result may differ.
 */
#include "ui/RecordComparisonPane.h"

#include "app/Wizard.h"
#include "ui/DisabledText.h"

#include "database/TimeStamps.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// ColumnCount ends the enum, so it is the number of columns: it sizes the table and bounds the
// per-cell loop in refresh.
enum Column { FieldColumn, BaseColumn, PrimaryColumn, SecondaryColumn, ResultColumn, ColumnCount };

// How the field changed, in words: the marks must not rest on colour.
QString changeText(const ComparedField& shown, bool hasBase)
{
    switch (shown.field.outcome) {
    case FieldOutcome::Primary:
        return QStringLiteral("changed in the primary");
    case FieldOutcome::Secondary:
        return QStringLiteral("changed in the secondary");
    case FieldOutcome::Agreed:
        return hasBase ? QStringLiteral("changed alike on both") : QString();
    case FieldOutcome::Conflict:
        return hasBase ? QStringLiteral("changed differently on both") : QStringLiteral("differs");
    case FieldOutcome::Stamp:
        return QStringLiteral("time stamp");
    case FieldOutcome::Unchanged:
        // An empty text also keeps the field's cells out of bold in refresh.
        break;
    }
    return QString();
}

// A stamp (days since 1899-12-30, UTC) as the local date and time it
// stands for; a text that is no stamp as it is.
QString shownStamp(const std::string& stamp)
{
    const std::optional<double> days = readStamp(stamp);
    // A text that readStamp rejects is shown unchanged.
    if (!days)
        return QString::fromStdString(stamp);
    // Rounded to whole milliseconds: a stamp of 1.5 days is 129,600,000 ms, 1899-12-31 12:00 UTC,
    // then shown in local time in the locale's short form.
    const QDateTime utc = QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC)
                              .addMSecs(static_cast<qint64>(std::llround(*days * 86'400'000.0)));
    return QLocale().toString(utc.toLocalTime(), QLocale::ShortFormat);
}

// What Synchronize leaves in a field of a row that copies, deletes or
// ignores its record (a merging row says it field by field).
QString copiedResult(const ComparedField& shown, Direction direction)
{
    switch (direction) {
    case Direction::ToSecondary:
        // Copying to the secondary writes the primary's value, so the result is the primary's
        // field.
        return QString::fromStdString(shown.field.primary);
    case Direction::ToPrimary:
        return QString::fromStdString(shown.field.secondary);
    case Direction::Delete:
        return QStringLiteral("(deleted)");
    case Direction::Ignore:
        return QStringLiteral("(each side as it is)");
    // Applied and Merge give an empty text here; a merge shows its value through the field's
    // merged result instead.
    case Direction::Applied:
    case Direction::Merge:
        break;
    }
    return QString();
}

QString headingOf(const DetailsRow& row, const RecordComparison& comparison)
{
    // The record is named by its primary cell when the row has a primary key, else by its
    // secondary one.
    const QString record
        = QString::fromStdString(recordCellText(row, row.primaryKey ? RecordSide::Primary : RecordSide::Secondary));
    // A conflict row's heading wins over the merge and direction wordings, and tells whether the
    // conflict is decided yet.
    if (row.conflict != Conflict::None)
        return record + QStringLiteral(": ") + QString::fromLatin1(conflictText(row.conflict))
            + (row.decided ? QStringLiteral(" - decided") : QStringLiteral(" - undecided"))
            + (comparison.merges ? QStringLiteral("; the other fields are merged") : QString());
    if (comparison.merges)
        return record + QStringLiteral(": changed on both sides in different fields - both get the merged record");
    return record + QStringLiteral(": ") + QString::fromLatin1(directionText(row.direction));
}

} // namespace

RecordComparisonPane::RecordComparisonPane(Wizard& wizard, QWidget* parent)
    : QWidget(parent)
    , wizard_(wizard)
{
    setObjectName(QStringLiteral("comparisonPane"));
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("comparisonHeading"));
    heading_->setWordWrap(true);
    table_ = new QTableWidget(0, ColumnCount, this);
    table_->setObjectName(QStringLiteral("comparisonFields"));
    table_->setAccessibleName(QStringLiteral("The record field by field: base, primary, secondary and result"));
    table_->setHorizontalHeaderLabels({ QStringLiteral("Field"), QStringLiteral("At the last sync"),
        QStringLiteral("Primary"), QStringLiteral("Secondary"), QStringLiteral("Result") });
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setWordWrap(false);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The field names take what they need; the other columns share the rest equally.
    table_->horizontalHeader()->setSectionResizeMode(FieldColumn, QHeaderView::ResizeToContents);
    // The filter catches Space for settling a conflict; see eventFilter.
    table_->installEventFilter(this);
    keepPrimary_ = new QPushButton(QStringLiteral("&Keep the primary's"), this);
    keepPrimary_->setObjectName(QStringLiteral("keepPrimary"));
    keepSecondary_ = new QPushButton(QStringLiteral("Keep the se&condary's"), this);
    keepSecondary_->setObjectName(QStringLiteral("keepSecondary"));
    // Wide enough for their captions before the pane is first laid out.
    for (QPushButton* button : { keepPrimary_, keepSecondary_ })
        button->setMinimumWidth(
            std::max(button->sizeHint().width(), button->fontMetrics().horizontalAdvance(button->text()) + 16));
    // Disabled most of the time (on every field that is no conflict): still read.
    for (QPushButton* button : { keepPrimary_, keepSecondary_ })
        keepDisabledTextReadable(button);
    connect(keepPrimary_, &QPushButton::clicked, this, [this] { keepSide(true); });
    connect(keepSecondary_, &QPushButton::clicked, this, [this] { keepSide(false); });
    // Moving to another field re-checks whether it is a conflict that the buttons can settle.
    connect(table_, &QTableWidget::currentCellChanged, this, [this] { updateButtons(); });
    showUnchanged_ = new QPushButton(this);
    showUnchanged_->setObjectName(QStringLiteral("showUnchanged"));
    showUnchanged_->setCheckable(true);
    // The table is rebuilt so the folded rows appear or vanish.
    connect(showUnchanged_, &QPushButton::toggled, this, [this] { refresh(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("A field changed differently on both sides:"), this));
    buttons->addWidget(keepPrimary_);
    buttons->addWidget(keepSecondary_);
    buttons->addStretch();
    buttons->addWidget(showUnchanged_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(heading_);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
    // Row 0 lies outside 1..rows, so refresh shows the prompt, hides the toggle and disables the
    // buttons.
    showRow(0);
}

void RecordComparisonPane::showRow(int detailsRow)
{
    row_ = detailsRow;
    refresh();
}

void RecordComparisonPane::refresh()
{
    // Kept so the same row position stays current after the rebuild, clamped to the new row count.
    const int current = table_->currentRow();
    table_->setRowCount(0);
    const DetailsGrid& details = wizard_.details();
    // row_ is 1-based: only 1..rows.size() is valid, so 0 or a row beyond a grid that has shrunk
    // shows the prompt.
    if (row_ < 1 || static_cast<std::size_t>(row_) > details.rows.size()) {
        heading_->setText(QStringLiteral("Select a record in the grid to see it field by field."));
        showUnchanged_->hide();
        updateButtons();
        return;
    }
    const DetailsRow& row = details.rows[static_cast<std::size_t>(row_ - 1)];
    const RecordComparison comparison = wizard_.compareRecord(row_);
    heading_->setText(headingOf(row, comparison));
    // The base column appears only when the comparison has a base version.
    table_->setColumnHidden(BaseColumn, !comparison.hasBase);
    QFont changed = table_->font();
    changed.setBold(true);
    // What changed first, the stamp after it, the unchanged fields last and folded.
    std::vector<const ComparedField*> ordered;
    for (const ComparedField& shown : comparison.fields)
        ordered.push_back(&shown);
    // Rank 0 is a changed field, 1 a stamp, 2 unchanged; stable_sort keeps the comparison's order
    // within each rank.
    const auto rank = [](const ComparedField* shown) {
        return shown->field.outcome == FieldOutcome::Unchanged ? 2
            : shown->field.outcome == FieldOutcome::Stamp      ? 1
                                                               : 0;
    };
    std::stable_sort(ordered.begin(), ordered.end(), [&](auto* a, auto* b) { return rank(a) < rank(b); });
    // Counted even while folded, so the toggle tells how many fields it hides, e.g. "Unchanged
    // fields (3)".
    const auto unchanged = std::count_if(ordered.begin(), ordered.end(), [&](auto* shown) { return rank(shown) == 2; });
    showUnchanged_->setText(QStringLiteral("Unchan&ged fields (%1)").arg(unchanged));
    showUnchanged_->setVisible(unchanged > 0);
    for (const ComparedField* field : ordered) {
        const ComparedField& shown = *field;
        if (rank(field) == 2 && !showUnchanged_->isChecked())
            continue;
        const int r = table_->rowCount();
        table_->insertRow(r);
        const QString change = changeText(shown, comparison.hasBase);
        auto* name
            = new QTableWidgetItem(change.isEmpty() ? shown.name : shown.name + QStringLiteral(" (") + change + ')');
        // UserRole keeps the field number; UserRole + 1 marks a conflict only when there is a
        // base, so without one the buttons and Space never settle a field.
        name->setData(Qt::UserRole, static_cast<int>(shown.field.number));
        name->setData(Qt::UserRole + 1, shown.field.outcome == FieldOutcome::Conflict && comparison.hasBase);
        table_->setItem(r, FieldColumn, name);
        const bool stamp = shown.field.outcome == FieldOutcome::Stamp;
        // Only stamp values are converted; an empty stamp stays empty.
        const auto text = [stamp](const std::string& value) {
            return stamp && !value.empty() ? shownStamp(value) : QString::fromStdString(value);
        };
        table_->setItem(r, BaseColumn, new QTableWidgetItem(shown.field.base ? text(*shown.field.base) : QString()));
        table_->setItem(r, PrimaryColumn, new QTableWidgetItem(text(shown.field.primary)));
        table_->setItem(r, SecondaryColumn, new QTableWidgetItem(text(shown.field.secondary)));
        QString result;
        // An empty merged stamp reads as the time of the sync. A row that is not merging shows a
        // copying row's stamp in local form and uses copiedResult otherwise; a merging row with no
        // merged value for this field leaves the result empty.
        if (shown.merged)
            result = stamp && shown.merged->empty() ? QStringLiteral("the moment of the sync") : text(*shown.merged);
        else if (!comparison.merges)
            result = stamp && (row.direction == Direction::ToSecondary || row.direction == Direction::ToPrimary)
                ? text(row.direction == Direction::ToSecondary ? shown.field.primary : shown.field.secondary)
                : copiedResult(shown, row.direction);
        table_->setItem(r, ResultColumn, new QTableWidgetItem(result));
        // Full texts on hover: a note is longer than its cell.
        for (int column = 0; column < ColumnCount; ++column) {
            // Every column of this row was given an item above, so the lookup finds one.
            QTableWidgetItem* item = table_->item(r, column);
            item->setToolTip(item->text());
            // Changed fields are bold in every cell, except time stamps.
            if (!change.isEmpty() && shown.field.outcome != FieldOutcome::Stamp)
                item->setFont(changed);
        }
    }
    if (table_->rowCount() > 0)
        table_->setCurrentCell(std::clamp(current, 0, table_->rowCount() - 1), FieldColumn);
    // Needed for an empty table too, where no current cell is set and no currentCellChanged
    // follows.
    updateButtons();
}

std::int16_t RecordComparisonPane::currentConflictField() const
{
    // With no current row the item lookup finds nothing, which gives 0.
    const QTableWidgetItem* name = table_->item(table_->currentRow(), FieldColumn);
    return name && name->data(Qt::UserRole + 1).toBool() ? static_cast<std::int16_t>(name->data(Qt::UserRole).toInt())
                                                         : std::int16_t(0);
}

void RecordComparisonPane::updateButtons()
{
    const bool conflict = currentConflictField() != 0;
    keepPrimary_->setEnabled(conflict);
    keepSecondary_->setEnabled(conflict);
}

void RecordComparisonPane::keepSide(bool primary)
{
    const std::int16_t field = currentConflictField();
    // The Space path and the buttons both land here; a field that is no conflict changes nothing.
    if (field == 0)
        return;
    // The table is then rebuilt to show the new result, and rowChanged lets the Details grid
    // follow.
    wizard_.setFieldChoice(row_, field, primary ? RecordSide::Primary : RecordSide::Secondary);
    refresh();
    emit rowChanged(row_);
}

void RecordComparisonPane::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // keepPrimary_ is null until the constructor creates it, so a palette change arriving before
    // that is passed over.
    if (event->type() == QEvent::PaletteChange && keepPrimary_ != nullptr)
        for (QPushButton* button : { keepPrimary_, keepSecondary_ })
            keepDisabledTextReadable(button);
}

bool RecordComparisonPane::eventFilter(QObject* watched, QEvent* event)
{
    // Space on a conflicting field takes the other side's value.
    if (watched == table_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space
        && currentConflictField() != 0) {
        // Space alternates the choice: while the result matches the primary's text it keeps the
        // secondary's, otherwise the primary's.
        const QTableWidgetItem* result = table_->item(table_->currentRow(), ResultColumn);
        const QTableWidgetItem* primary = table_->item(table_->currentRow(), PrimaryColumn);
        keepSide(!(result && primary && result->text() == primary->text()));
        // Returning true consumes the Space so the table does not act on it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace corvane
