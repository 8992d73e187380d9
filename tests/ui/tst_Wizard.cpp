/*
 * Drives the whole synchronisation wizard (a frmMain window on a WizardHarness) over two demo
 * folders: the selection page, Next, Analyze, the Summary and Details grids with their direction
 * pop-up, Synchronize, Finish, undo, auto-run, password prompts and stopping a step midway.
 * Helpers in the unnamed namespace build the demo databases, find Details rows by record cell, and
 * make ModalAnswerer answers that work the direction menu, the password prompt or a message box.
 * Each test starts from init's fresh folders and harness; tests needing an earlier run synchronise
 * once, change records on disk, then replace the harness to start the program again. Results are
 * checked in the widgets and in the stamps left in the database files.
 */
#include "UiTestSupport.h"
#include "WizardHarness.h"

#include "engine/RecordCodec.h"
#include "ui/DataSetCheckBox.h"
#include "ui/DetailsGridModel.h"
#include "ui/DetailsGridView.h"
#include "ui/DirectionMenu.h"
#include "ui/HoverButton.h"
#include "ui/ProgressStrip.h"
#include "ui/RecordComparisonPane.h"
#include "ui/Twips.h"
#include "ui/frmPassword.h"
#include "ui/frmUndo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

using namespace corvane;
using corvane::uitest::ModalAnswerer;
using corvane::uitest::TestRecord;

namespace {

// Stamps are days since 1899-12-30 (UTC) as text; later is larger.
const std::string Early = "44000.5";
// One day after Early; only the order of the two stamps matters to the tests.
const std::string Later = "44001.5";

// Field 1 holds a date and field 7 the text; the comparison pane names these Date and Text.
TestRecord appointment(const std::string& key, const std::string& stamp, const std::string& text)
{
    return { key, stamp, { { 1, "2001-03-05" }, { 7, text } } };
}

// Two folders that differ in every way a record can: A1001 the same on both
// sides, A1002 newer in the primary, A1003 only in the primary, A1004 only
// in the secondary. ToDo Items and Telephone Book are identical.
void makeDemoFolders(const QString& primary, const QString& secondary)
{
    uitest::makeDatabase(primary, DataSetKind::Appointments,
        { appointment("1001", Early, "Dentist"), appointment("1002", Later, "Team meeting (moved)"),
            appointment("1003", Later, "Flight to Oslo") });
    uitest::makeDatabase(secondary, DataSetKind::Appointments,
        { appointment("1001", Early, "Dentist"), appointment("1002", Early, "Team meeting"),
            appointment("1004", Later, "Piano lesson") });
    for (const QString& folder : { primary, secondary }) {
        uitest::makeDatabase(folder, DataSetKind::ToDoItems, { { "2001", Early, { { 10, "Renew passport" } } } });
        uitest::makeDatabase(
            folder, DataSetKind::TelephoneBook, { { "3001", Early, { { 1, "Anna" }, { 2, "Berg" }, { 6, "Dr." } } } });
    }
}

// The Details row (1-based) holding a record cell, 0 when none does.
int detailsRowOf(const Wizard& wizard, const std::string& cell)
{
    // Both sides' cells are searched, so a record present on only one side is still found; the
    // returned number is 1-based, and callers subtract one to get a grid model row.
    const auto& rows = wizard.details().rows;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (recordCellText(rows[i], RecordSide::Primary) == cell
            || recordCellText(rows[i], RecordSide::Secondary) == cell)
            return static_cast<int>(i) + 1;
    // Callers check for a result above zero before using it as a row.
    return 0;
}

QPoint cellCentre(const frmMain& window, int detailsRow, int column)
{
    QTableView* grid = window.Grid();
    // The centre of the cell's visual rect is in viewport coordinates, which is where rightClick
    // and hover deliver their events.
    return grid->visualRect(grid->model()->index(detailsRow - 1, column)).center();
}

void rightClick(const frmMain& window, const QPoint& at)
{
    // Press and release go to the viewport, the widget that receives the grid's mouse events.
    QTest::mousePress(window.Grid()->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(window.Grid()->viewport(), Qt::RightButton, {}, at);
}

void hover(const frmMain& window, const QPoint& at)
{
    // A move with no button held, sent straight to the viewport, lets the grid's hover handling
    // see the position without a click.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(window.Grid()->viewport()->mapToGlobal(at)), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window.Grid()->viewport(), &move);
}

struct MenuLook {
    // Enabled state of the four visible items, in the order the menu shows them.
    std::array<bool, 4> enabled {};
};

// Answers the direction pop-up: notes which items are enabled, then clicks
// the item with the caption given (or dismisses the menu for an empty one).
ModalAnswerer::Answer popUp(MenuLook* look, const QString& choice)
{
    return [look, choice](QWidget* window) {
        auto* menu = qobject_cast<QMenu*>(window);
        QVERIFY2(menu != nullptr, "expected the direction pop-up");
        QList<QAction*> items; // "MERGE" shows only for a record that can merge
        for (QAction* item : menu->actions())
            if (item->isVisible())
                items.append(item);
        // Exactly four visible items are expected, whatever the row is.
        QCOMPARE(items.size(), 4);
        for (int i = 0; i < 4; ++i)
            look->enabled[static_cast<std::size_t>(i)] = items[i]->isEnabled();
        for (QAction* item : items) {
            if (item->text() == choice) {
                // Clicks the centre of the item's own geometry, as a person would.
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
                // Returning here skips the Escape below, so the menu closes through the chosen
                // item.
                return;
            }
        }
        // Reached when no item has the caption, which includes the empty choice, so the menu is
        // dismissed without a choice.
        QTest::keyClick(menu, Qt::Key_Escape);
    };
}

// Answers the direction pop-up from the keyboard alone: Down until the item
// with the caption given is the active one, then Enter.
ModalAnswerer::Answer chooseByKeyboard(const QString& choice)
{
    return [choice](QWidget* window) {
        auto* menu = qobject_cast<QMenu*>(window);
        QVERIFY2(menu != nullptr, "expected the direction pop-up");
        // Stops at eight presses so a caption that is absent makes the checks below fail instead
        // of looping forever.
        for (int step = 0; step < 8 && (menu->activeAction() == nullptr || menu->activeAction()->text() != choice);
             ++step)
            QTest::keyClick(menu, Qt::Key_Down);
        QVERIFY(menu->activeAction() != nullptr);
        QCOMPARE(menu->activeAction()->text(), choice);
        QTest::keyClick(menu, Qt::Key_Return);
    };
}

QWidget* focused()
{
    return QApplication::focusWidget();
}

// A key pressed where the keyboard focus is, as a person would.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = focused();
    // A failed check here returns from press at once, so no key is sent to a null widget.
    QVERIFY(target != nullptr);
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

// Answers the password prompt with an entry, ticking "Save Password" as asked.
ModalAnswerer::Answer enterPassword(const QString& entry, bool save = false)
{
    // entry and save are copied into the answer because it runs later, when the prompt opens.
    return [=](QWidget* window) {
        auto* prompt = qobject_cast<frmPassword*>(window);
        QVERIFY2(prompt != nullptr, "expected the password prompt");
        prompt->Text1()->setText(entry);
        prompt->Check1()->setChecked(save);
        // Return in the entry box submits the prompt.
        QTest::keyClick(prompt->Text1(), Qt::Key_Return);
    };
}

} // namespace

class WizardTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<uitest::IsolatedFolder> folder_;
    std::unique_ptr<uitest::WizardHarness> app_;
    QString primary_;
    QString secondary_;

    // Starts the program on the demo folders typed into the boxes, presses
    // Next and Analyze.
    void analyzeDemo()
    {
        // Empty arguments start the program interactively; autoRunSynchronisesAndClosesTheWindow
        // passes a job file and AUTORUN instead.
        app_->window.startUp({});
        QTest::keyClicks(app_->window.txtSource(), primary_);
        QTest::keyClicks(app_->window.txtDest(), secondary_);
        QTest::mouseClick(app_->window.btnOpen(), Qt::LeftButton);
        // A successful Next moves from the selection page to the results page, where Analyze
        // waits.
        QCOMPARE(app_->window.pages()->currentWidget(), app_->window.resultsPage());
        QVERIFY(app_->window.btnAnalyze()->isVisible());
        QTest::mouseClick(app_->window.btnAnalyze(), Qt::LeftButton);
        // Synchronize appears only once Analyze has finished.
        QVERIFY(app_->window.btnSync()->isVisible());
    }

    // A first sync of the demo, then A1001 changed differently on both
    // sides (the secondary's later); the program started again, Next and
    // Analyze pressed by Enter (Enter says No to Smart Delete).
    void analyzeAConflictByKeyboard(ModalAnswerer& answerer)
    {
        analyzeDemo();
        // The first run synchronises the demo and Finish ends the program, so later runs see a
        // pair that has been synchronised before.
        QTest::mouseClick(app_->window.btnSync(), Qt::LeftButton);
        QTest::mouseClick(app_->window.btnFinished(), Qt::LeftButton);
        QVERIFY(app_->wizard.ended());
        // Both new stamps are larger than Early and Later, so the record counts as changed on both
        // sides since that sync; the secondary's larger stamp makes it the newer side.
        uitest::putRecord(primary_, DataSetKind::Appointments, appointment("1001", "60000.5", "Dentist at nine"));
        uitest::putRecord(secondary_, DataSetKind::Appointments, appointment("1001", "60000.6", "Dentist at ten"));

        // A new harness starts the program again on the same folders; the folder boxes come back
        // filled in, as conflictsAreCountedAndTheDetailsComeForward checks.
        app_.reset();
        app_ = std::make_unique<uitest::WizardHarness>();
        frmMain& window = app_->window;
        window.startUp({});
        window.activateWindow();
        // The window must be active before press, which sends keys to whatever widget has focus.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        press(Qt::Key_Return); // Next
        // Enter at the Smart Delete question answers No.
        answerer.expect([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
        press(Qt::Key_Return); // Analyze
        QVERIFY(answerer.allAnswered());
        // Synchronize showing means Analyze has ended and the conflict is in the Details.
        QVERIFY(window.btnSync()->isVisible());
    }

private slots:
    void init()
    {
        folder_ = std::make_unique<uitest::IsolatedFolder>();
        primary_ = folder_->makeDir(QStringLiteral("primary"));
        secondary_ = folder_->makeDir(QStringLiteral("secondary"));
        makeDemoFolders(primary_, secondary_);
        // Each test gets a fresh harness over freshly made demo folders.
        app_ = std::make_unique<uitest::WizardHarness>();
    }

    void cleanup()
    {
        // The harness goes before the folder it reads and writes.
        app_.reset();
        folder_.reset();
    }

    void wholeWizardSynchronisesAsTheDirectionsWereSet()
    {
        ModalAnswerer answerer;
        analyzeDemo();
        frmMain& window = app_->window;
        // Columns 0 and 2 of the total row hold the two sides' totals: 5 records each.
        QCOMPARE(window.Summary()->model()->index(SummaryGrid::TotalCount, 0).data().toString(), QStringLiteral("5"));
        QCOMPARE(window.Summary()->model()->index(SummaryGrid::TotalCount, 2).data().toString(), QStringLiteral("5"));
        QVERIFY(window.iTab(0)->isVisible() && window.iTab(1)->isVisible());
        QVERIFY(!window.CheckDelete()->isEnabled());

        QTest::mouseClick(window.iTab(1), Qt::LeftButton);
        QCOMPARE(window.Grid()->parentWidget()->isVisible(), true);
        QVERIFY(window.Grid()->isVisible());
        // Only the three appointments that differ (A1002, A1003 and A1004) are Details rows; the
        // identical A1001 is not listed.
        QCOMPARE(window.Grid()->model()->rowCount(), 3);

        // The secondary-only record: delete it instead of copying it back.
        const int onlySecondary = detailsRowOf(app_->wizard, "A1004");
        QVERIFY(onlySecondary > 0);
        MenuLook secondaryMenu;
        answerer.expect(popUp(&secondaryMenu, QStringLiteral("DELETE")));
        rightClick(window, cellCentre(window, onlySecondary, 1));
        QCOMPARE(secondaryMenu.enabled, (std::array { false, true, true, true }));
        // The direction column, column 1, now shows the choice made in the pop-up.
        QCOMPARE(window.Grid()->model()->index(onlySecondary - 1, 1).data().toString(), QStringLiteral("DELETE"));

        // The record newer in the primary: leave it as it is.
        const int newer = detailsRowOf(app_->wizard, "A1002");
        MenuLook bothMenu;
        answerer.expect(popUp(&bothMenu, QStringLiteral("Ignore")));
        rightClick(window, cellCentre(window, newer, 1));
        QCOMPARE(bothMenu.enabled, (std::array { true, true, false, true }));

        QTest::mouseClick(window.btnSync(), Qt::LeftButton);
        QVERIFY(window.btnFinished()->isVisible());
        QVERIFY(!window.btnSync()->isVisible());
        QVERIFY(window.btnReset()->isEnabled());
        QCOMPARE(window.progress()->caption(), QStringLiteral("Complete"));
        const int copied = detailsRowOf(app_->wizard, "A1003");
        // After syncing, the copied record's direction cell shows "=".
        QCOMPARE(window.Grid()->model()->index(copied - 1, 1).data().toString(), QStringLiteral("="));
        // The secondary gained A1003 and lost A1004, so both sides end with 5 records.
        QCOMPARE(window.Summary()->model()->index(SummaryGrid::Actual, 0).data().toString(), QStringLiteral("5"));
        QCOMPARE(window.Summary()->model()->index(SummaryGrid::Actual, 2).data().toString(), QStringLiteral("5"));

        QTest::mouseClick(window.btnFinished(), Qt::LeftButton);
        QVERIFY(app_->wizard.ended());
        QVERIFY(!window.isVisible());
        // Finish saves the settings: the last primary folder, and the window's left edge converted
        // from pixels to twips.
        QCOMPARE(app_->setting(QStringLiteral("Recent File List"), QStringLiteral("LastUsedSource")), primary_);
        QCOMPARE(app_->setting(QStringLiteral("Settings"), QStringLiteral("Left")),
            QString::number(pixelsToTwips(window.x())));
        QVERIFY(answerer.allAnswered());
        QCOMPARE(answerer.unexpected(), 0);

        const auto expectedPrimary
            = std::map<std::string, std::string> { { "1001", Early }, { "1002", Later }, { "1003", Later } };
        QCOMPARE(uitest::stampsIn(primary_, DataSetKind::Appointments), expectedPrimary);
        // A1003 copied, A1004 deleted, A1002 left alone as chosen.
        const auto expectedSecondary
            = std::map<std::string, std::string> { { "1001", Early }, { "1002", Early }, { "1003", Later } };
        QCOMPARE(uitest::stampsIn(secondary_, DataSetKind::Appointments), expectedSecondary);
        // The deletion leaves a dictionary entry under the tilde-prefixed key in the secondary
        // only.
        QVERIFY(uitest::dictionaryEntry(secondary_, DataSetKind::Appointments, "~1004").has_value());
        QVERIFY(!uitest::dictionaryEntry(primary_, DataSetKind::Appointments, "~1004").has_value());
    }

    void wholeWizardByKeyboardAlone()
    {
        ModalAnswerer answerer;
        frmMain& window = app_->window;
        window.startUp({});
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Keyboard focus starts in the primary folder box, so typing goes there.
        QCOMPARE(focused(), window.txtSource());
        QTest::keyClicks(focused(), primary_);

        // The tab order follows the page: folder boxes and their buttons,
        // the data-set boxes, then Help and Next.
        const QList<QWidget*> expected { window.HoverButton1(0), window.txtDest(), window.HoverButton1(1),
            window.HoverButton1(2), window.DataType(1), window.DataType(2), window.DataType(3), window.btnHelp(),
            window.btnOpen() };
        // Each Tab must reach the next widget in the expected order; the secondary folder is typed
        // when its box is reached.
        for (QWidget* next : expected) {
            press(Qt::Key_Tab);
            QCOMPARE(focused(), next);
            if (next == window.txtDest())
                QTest::keyClicks(focused(), secondary_);
        }

        // Space on Next opens the pair; the keyboard lands on Analyze, not Back.
        press(Qt::Key_Space);
        QCOMPARE(window.pages()->currentWidget(), window.resultsPage());
        QCOMPARE(focused(), window.btnAnalyze());
        // Enter presses the button on top.
        press(Qt::Key_Return);
        QVERIFY(window.btnSync()->isVisible());
        QCOMPARE(focused(), window.btnSync());

        // The Details tab by its access key, then Tab past the filter into the grid.
        press(Qt::Key_D, Qt::AltModifier);
        // QTRY_VERIFY retries until the grid is shown, as the tab switch may not take effect at
        // once.
        QTRY_VERIFY(window.Grid()->isVisible());
        QCOMPARE(focused(), window.iTab(1));
        press(Qt::Key_Tab);
        QCOMPARE(focused(), window.cboFilter());
        press(Qt::Key_Tab);
        QCOMPARE(focused(), window.Grid());
        // Shift+Tab goes back the way it came; Tab again into the grid.
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focused(), window.cboFilter());
        press(Qt::Key_Tab);
        QCOMPARE(focused(), window.Grid());

        // The secondary-only record: the Menu key on its row, DELETE.
        const int onlySecondary = detailsRowOf(app_->wizard, "A1004");
        const int newer = detailsRowOf(app_->wizard, "A1002");
        QVERIFY(onlySecondary > 0 && newer > 0);
        // The first row is made current, then Down is pressed once per row until the
        // secondary-only record is current.
        window.Grid()->setCurrentIndex(window.Grid()->model()->index(0, 0));
        for (int row = 1; row < onlySecondary; ++row)
            press(Qt::Key_Down);
        answerer.expect(chooseByKeyboard(QStringLiteral("DELETE")));
        // The Menu key opens the direction pop-up for the current row, as a right click does.
        press(Qt::Key_Menu);
        QCOMPARE(window.Grid()->model()->index(onlySecondary - 1, 1).data().toString(), QStringLiteral("DELETE"));
        // The newer record: Shift+F10, Ignore.
        window.Grid()->setCurrentIndex(window.Grid()->model()->index(newer - 1, 0));
        answerer.expect(chooseByKeyboard(QStringLiteral("Ignore")));
        press(Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(window.Grid()->model()->index(newer - 1, 1).data().toString(), QStringLiteral("Ignore"));
        // After the pop-up closes, focus returns to the grid.
        QCOMPARE(focused(), window.Grid());

        // Enter from the grid synchronises; then Finish has the focus.
        press(Qt::Key_Return);
        QVERIFY(window.btnFinished()->isVisible());
        QCOMPARE(window.progress()->caption(), QStringLiteral("Complete"));
        QCOMPARE(focused(), window.btnFinished());
        press(Qt::Key_Space);
        QVERIFY(app_->wizard.ended());
        QVERIFY(!window.isVisible());
        QVERIFY(answerer.allAnswered());
        QCOMPARE(answerer.unexpected(), 0);

        const auto expectedSecondary
            = std::map<std::string, std::string> { { "1001", Early }, { "1002", Early }, { "1003", Later } };
        QCOMPARE(uitest::stampsIn(secondary_, DataSetKind::Appointments), expectedSecondary);
    }

    void detailsShowTheRecordsByContentSortedAndFiltered()
    {
        ModalAnswerer answerer;
        analyzeDemo();
        frmMain& window = app_->window;
        QTest::mouseClick(window.iTab(1), Qt::LeftButton);
        DetailsGridView* grid = window.Grid();
        QAbstractItemModel* rows = grid->model();
        // Columns 0 and 2 hold the primary's and secondary's key cells and column 1 the direction;
        // the two content columns are reached by name.
        QCOMPARE(rows->columnCount(), 5);
        // Beside each key, its record's content.
        const int moved = detailsRowOf(app_->wizard, "A1002");
        QCOMPARE(rows->index(moved - 1, DetailsGridModel::PrimaryContentColumn)
                     .data()
                     .toString()
                     .contains(QStringLiteral("Team meeting (moved)")),
            true);
        // On both sides: the field in which they differ, named.
        QCOMPARE(rows->index(moved - 1, DetailsGridModel::SecondaryContentColumn).data().toString(),
            QStringLiteral("Text: Team meeting"));
        const int onlySecondary = detailsRowOf(app_->wizard, "A1004");
        // A record only in the secondary shows no primary content.
        QVERIFY(rows->index(onlySecondary - 1, DetailsGridModel::PrimaryContentColumn).data().toString().isEmpty());

        // Filtered: only the records new on one side. Each choice says how many rows it shows.
        window.cboFilter()->setCurrentIndex(window.cboFilter()->findText(QStringLiteral("New records (2)")));
        QCOMPARE(rows->rowCount(), 2);
        QStringList shown;
        for (int row = 0; row < rows->rowCount(); ++row)
            shown << rows->index(row, 0).data().toString() + rows->index(row, 2).data().toString();
        shown.sort();
        QCOMPARE(shown, (QStringList { QStringLiteral("A1003"), QStringLiteral("A1004") }));
        window.cboFilter()->setCurrentIndex(window.cboFilter()->findText(QStringLiteral("Conflicts (0)")));
        QCOMPARE(rows->rowCount(), 0);
        window.cboFilter()->setCurrentIndex(window.cboFilter()->findText(QStringLiteral("Changed records (1)")));
        QCOMPARE(rows->rowCount(), 1);
        window.cboFilter()->setCurrentIndex(window.cboFilter()->findText(QStringLiteral("All records (3)")));
        QCOMPARE(rows->rowCount(), 3);

        // Sorted by the primary's content, descending: the direction chosen
        // on the first row shown goes to the record shown there.
        grid->sortByColumn(DetailsGridModel::PrimaryContentColumn, Qt::DescendingOrder);
        // detailsRowOf on the view maps a sorted view row back to the wizard's own row, which
        // sorting does not change.
        const int first = grid->detailsRowOf(rows->index(0, 0));
        QCOMPARE(first, moved); // "... Team meeting (moved)" after "... Flight to Oslo"
        grid->setFocus();
        grid->setCurrentIndex(rows->index(0, 0));
        answerer.expect(chooseByKeyboard(QStringLiteral("Ignore")));
        press(Qt::Key_Menu);
        // The direction chosen on the first view row lands on the wizard's row for A1002, not on
        // wizard row 1.
        QCOMPARE(app_->wizard.details().rows[static_cast<std::size_t>(moved - 1)].direction, Direction::Ignore);
        QVERIFY(answerer.allAnswered());
    }

    void theCurrentRowFollowsTheKeyboardAndIsDescribed()
    {
        ModalAnswerer answerer;
        analyzeDemo();
        frmMain& window = app_->window;
        QTest::mouseClick(window.iTab(1), Qt::LeftButton);
        DetailsGridView* grid = window.Grid();
        // Records every current-row change, so the last emission can be checked after each move.
        QSignalSpy current(grid, &DetailsGridView::currentDetailsRowChanged);
        grid->setFocus();
        QTRY_COMPARE(focused(), static_cast<QWidget*>(grid));
        // Coming into the grid makes its first row current.
        QCOMPARE(grid->currentDetailsRow(), 1);
        for (int row = 2; row <= 3; ++row) {
            press(Qt::Key_Down);
            QCOMPARE(grid->currentDetailsRow(), row);
            // The signal reports the same 1-based row the grid now holds.
            QCOMPARE(current.last().at(0).toInt(), row);
            // Each new current row is described in the strip, in the same words recordSummary
            // gives.
            QCOMPARE(window.progress()->caption(), app_->wizard.recordSummary(row, 0));
        }
        const int moved = detailsRowOf(app_->wizard, "A1002");
        grid->setCurrentDetailsRow(moved);
        QVERIFY(window.progress()->caption().contains(QStringLiteral("Team meeting (moved)")));
        // Sorted, the rows reported are still the core's.
        grid->sortByColumn(0, Qt::DescendingOrder);
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QCOMPARE(current.last().at(0).toInt(), detailsRowOf(app_->wizard, "A1003"));
    }

    // A record changed on both sides since the last sync: the Summary
    // counts it and the Details, showing both versions, come to the front
    // before Synchronize, on the Enter-only path too.
    void conflictsAreCountedAndTheDetailsComeForward()
    {
        ModalAnswerer answerer;
        analyzeDemo();
        QTest::mouseClick(app_->window.btnSync(), Qt::LeftButton);
        QTest::mouseClick(app_->window.btnFinished(), Qt::LeftButton);
        QVERIFY(app_->wizard.ended());
        uitest::putRecord(primary_, DataSetKind::Appointments, appointment("1001", "60000.5", "Dentist at nine"));
        uitest::putRecord(secondary_, DataSetKind::Appointments, appointment("1001", "60000.6", "Dentist at ten"));

        app_.reset();
        app_ = std::make_unique<uitest::WizardHarness>();
        frmMain& window = app_->window;
        window.startUp({});
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The primary folder comes back from the settings saved by the previous run.
        QCOMPARE(window.txtSource()->text(), primary_);
        press(Qt::Key_Return); // Next
        QVERIFY(window.btnAnalyze()->isVisible());
        // Synchronised before: the Smart Delete question; Enter says No.
        answerer.expect([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
        press(Qt::Key_Return); // Analyze
        QVERIFY(answerer.allAnswered());
        QVERIFY(window.btnSync()->isVisible());
        // The Conflicts row has its label in column 1 and the count in column 0.
        QCOMPARE(
            window.Summary()->model()->index(SummaryGrid::Conflicts, 1).data().toString(), QStringLiteral("Conflicts"));
        QCOMPARE(window.Summary()->model()->index(SummaryGrid::Conflicts, 0).data().toString(), QStringLiteral("1"));
        QVERIFY(window.Grid()->isVisible());
        // With a conflict to settle, Analyze brings the Details tab forward.
        QVERIFY(window.iTab(1)->isChecked());
        const int conflict = detailsRowOf(app_->wizard, "A1001");
        QVERIFY(conflict > 0);
        QVERIFY(window.Grid()
                    ->model()
                    ->index(conflict - 1, DetailsGridModel::PrimaryContentColumn)
                    .data()
                    .toString()
                    .contains(QStringLiteral("Dentist at nine")));
        QVERIFY(window.Grid()
                    ->model()
                    ->index(conflict - 1, DetailsGridModel::SecondaryContentColumn)
                    .data()
                    .toString()
                    .contains(QStringLiteral("Dentist at ten")));
        QCOMPARE(answerer.unexpected(), 0);
    }

    // Enter never settles a conflict: Synchronize by Enter asks about the
    // undecided one, and Enter or Escape at the question leaves the record
    // as it is on both sides, decided so, while the rest is synchronised.
    void enterOrEscapeAtTheConflictQuestionLeavesTheRecord_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void enterOrEscapeAtTheConflictQuestionLeavesTheRecord()
    {
        QFETCH(int, key);
        ModalAnswerer answerer;
        analyzeAConflictByKeyboard(answerer);
        frmMain& window = app_->window;
        const int conflict = detailsRowOf(app_->wizard, "A1001");
        QVERIFY(conflict > 0);
        const QModelIndex direction = window.Grid()->model()->index(conflict - 1, DetailsGridModel::DirectionColumn);
        // An undecided conflict carries a decoration icon in its direction cell.
        QVERIFY(!direction.data(Qt::DecorationRole).isNull());
        QVERIFY(window.lblUndecided()->isVisible());
        QCOMPARE(window.lblUndecided()->text(), QStringLiteral("1 conflict undecided"));
        // The undecided label must end left of Back so the two do not overlap.
        QVERIFY(window.lblUndecided()->geometry().right() < window.btnReset()->geometry().left());

        // The keyboard is on Synchronize, as after every step.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(focused(), static_cast<QWidget*>(window.btnSync()));
        QString question;
        answerer.expect([&question, key](QWidget* box) {
            // The question text is saved so the check after the box closes can report it.
            question = qobject_cast<QMessageBox*>(box)->text();
            QTest::keyClick(box, static_cast<Qt::Key>(key));
        });
        press(Qt::Key_Return); // Synchronize
        QVERIFY(answerer.allAnswered());
        QVERIFY2(question.contains(QStringLiteral("Let the newer side's value win?")), qPrintable(question));
        QVERIFY(window.btnFinished()->isVisible());
        // Neither side's stamp changes, so the conflicting record was left as it was on both
        // sides.
        QCOMPARE(uitest::stampsIn(primary_, DataSetKind::Appointments).at("1001"), std::string("60000.5"));
        QCOMPARE(uitest::stampsIn(secondary_, DataSetKind::Appointments).at("1001"), std::string("60000.6"));
        // Decided: no warning sign, no bold, out of the counts.
        QCOMPARE(direction.data().toString(), QStringLiteral("Ignore"));
        QVERIFY(direction.data(Qt::DecorationRole).isNull());
        QVERIFY(!direction.data(Qt::FontRole).value<QFont>().bold());
        // The decided conflict no longer counts, so the Summary shows 0 and the label hides.
        QCOMPARE(window.Summary()->model()->index(SummaryGrid::Conflicts, 0).data().toString(), QStringLiteral("0"));
        QVERIFY(!window.lblUndecided()->isVisible());
        QCOMPARE(answerer.unexpected(), 0);
    }

    // A direction chosen for a conflict decides it at once: the grid, the
    // count beside Synchronize and the Summary follow, and Synchronize asks
    // nothing.
    void aDirectionChosenForAConflictDecidesIt()
    {
        ModalAnswerer answerer;
        analyzeAConflictByKeyboard(answerer);
        frmMain& window = app_->window;
        const int conflict = detailsRowOf(app_->wizard, "A1001");
        QVERIFY(conflict > 0);
        // Clicks the visible "<---" item, which takes the secondary's version into the primary.
        answerer.expect([](QWidget* popUp) {
            auto* menu = qobject_cast<QMenu*>(popUp);
            QVERIFY2(menu != nullptr, "expected the direction pop-up");
            for (QAction* item : menu->actions())
                if (item->isVisible() && item->text() == QStringLiteral("<---"))
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        });
        QTest::mouseClick(window.iTab(1), Qt::LeftButton);
        rightClick(window, cellCentre(window, conflict, DetailsGridModel::DirectionColumn));
        QVERIFY(answerer.allAnswered());
        const QModelIndex direction = window.Grid()->model()->index(conflict - 1, DetailsGridModel::DirectionColumn);
        // Choosing a direction decides the conflict at once: the icon goes, the label hides and
        // the count drops to 0, all before Synchronize.
        QVERIFY(direction.data(Qt::DecorationRole).isNull());
        QVERIFY(!window.lblUndecided()->isVisible());
        QCOMPARE(window.Summary()->model()->index(SummaryGrid::Conflicts, 0).data().toString(), QStringLiteral("0"));
        answerer.expectMessage(); // where the primary's version is kept
        QTest::mouseClick(window.btnSync(), Qt::LeftButton);
        // The primary now holds the secondary's stamp, so the secondary's version was copied
        // across.
        QCOMPARE(uitest::stampsIn(primary_, DataSetKind::Appointments).at("1001"), std::string("60000.6"));
        QCOMPARE(answerer.unexpected(), 0);
    }

    // A record changed on both sides in different fields and in one field
    // alike: the pane under the grid shows it field by field for the row the
    // keyboard is on, and a person keeps the primary's text while the
    // secondary's location is still merged in.
    void comparisonPaneShowsTheRecordFieldByFieldAndTakesAChoice()
    {
        ModalAnswerer answerer;
        analyzeDemo();
        QTest::mouseClick(app_->window.btnSync(), Qt::LeftButton);
        QTest::mouseClick(app_->window.btnFinished(), Qt::LeftButton);
        QVERIFY(app_->wizard.ended());
        // The primary changes only the date; the secondary adds field 4 and keeps the original
        // date; both change the text, each differently.
        uitest::putRecord(primary_, DataSetKind::Appointments,
            { "1001", "60000.5", { { 1, "2001-03-06" }, { 7, "Dentist at nine" } } });
        uitest::putRecord(secondary_, DataSetKind::Appointments,
            { "1001", "60000.6", { { 1, "2001-03-05" }, { 4, "Main street" }, { 7, "Dentist at ten" } } });

        app_.reset();
        app_ = std::make_unique<uitest::WizardHarness>();
        frmMain& window = app_->window;
        window.startUp({});
        // No folders are typed: the boxes hold those saved by the earlier run.
        QTest::mouseClick(window.btnOpen(), Qt::LeftButton);
        answerer.expect([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); }); // Smart Delete: No
        QTest::mouseClick(window.btnAnalyze(), Qt::LeftButton);
        QVERIFY(window.iTab(1)->isChecked());
        const int conflict = detailsRowOf(app_->wizard, "A1001");
        QVERIFY(conflict > 0);
        window.Grid()->setFocus();
        window.Grid()->setCurrentDetailsRow(conflict);

        RecordComparisonPane* pane = window.comparisonPane();
        QVERIFY(pane->isVisible());
        QCOMPARE(pane->shownRow(), conflict);
        QTableWidget* fields = pane->table();
        // Finds the first pane row whose label starts with the field name; -1 when none does.
        const auto rowNamed = [fields](const QString& name) {
            for (int r = 0; r < fields->rowCount(); ++r)
                if (fields->item(r, 0)->text().startsWith(name))
                    return r;
            return -1;
        };
        QCOMPARE(
            fields->item(rowNamed(QStringLiteral("Date")), 0)->text(), QStringLiteral("Date (changed in the primary)"));
        QCOMPARE(fields->item(rowNamed(QStringLiteral("Location")), 0)->text(),
            QStringLiteral("Location (changed in the secondary)"));
        const int text = rowNamed(QStringLiteral("Text"));
        QCOMPARE(fields->item(text, 0)->text(), QStringLiteral("Text (changed differently on both)"));
        QCOMPARE(fields->item(text, 2)->text(), QStringLiteral("Dentist at nine"));
        QCOMPARE(fields->item(text, 3)->text(), QStringLiteral("Dentist at ten"));
        // Column 4 holds the value to be kept, the secondary's by default here because its stamp
        // is larger.
        QCOMPARE(fields->item(text, 4)->text(), QStringLiteral("Dentist at ten")); // the newer side's by default

        // By keyboard: into the pane, onto the Text field, Space takes the other side's.
        fields->setFocus();
        fields->setCurrentCell(text, 0);
        // Space on a field flips the kept value to the other side's, which turns the record's
        // direction into MERGE.
        QTest::keyClick(fields, Qt::Key_Space);
        QCOMPARE(fields->item(rowNamed(QStringLiteral("Text")), 4)->text(), QStringLiteral("Dentist at nine"));
        QCOMPARE(app_->wizard.details().rows[static_cast<std::size_t>(conflict - 1)].direction, Direction::Merge);
        QCOMPARE(window.Grid()->model()->index(conflict - 1, DetailsGridModel::DirectionColumn).data().toString(),
            QStringLiteral("MERGE"));

        answerer.expectMessage(); // where the secondary's Text is kept
        QTest::mouseClick(window.btnSync(), Qt::LeftButton);
        // Each database file is reopened read-only and record 1001 fetched by exact key, to check
        // the merge reached both sides: the primary's text and date, and the secondary's location.
        for (const QString& folder : { primary_, secondary_ }) {
            RecordEngine engine;
            EngineHandle handle = 0;
            QCOMPARE(engine.VmxOpen((folder + "/~appt.isd").toStdString(), 0, Vmx::OpenReadOnly, handle), Vmx::Ok);
            std::string key = "1001";
            std::string found;
            RecordData data;
            QCOMPARE(engine.VmxGet(handle, 0, Vmx::GetEqual, key, std::string(), found, data), Vmx::Ok);
            const auto field = [&data](std::int16_t number) {
                std::string value;
                engine::RecordCodec::fetch(data, number, value);
                return QString::fromStdString(value);
            };
            QCOMPARE(field(7), QStringLiteral("Dentist at nine"));
            QCOMPARE(field(4), QStringLiteral("Main street"));
            QCOMPARE(field(1), QStringLiteral("2001-03-06"));
            engine.VmxClose(handle);
        }
        QCOMPARE(answerer.unexpected(), 0);
    }

    void closeDuringAStepIsCarriedOutWhenItEnds()
    {
        // A missing primary file makes Next ask midway; meanwhile the person
        // presses the close box. The step is asked to stop, and the window
        // closes (saving the settings) as soon as the step has ended.
        QFile::remove(QDir(primary_).filePath(QStringLiteral("~todo.isd")));
        ModalAnswerer answerer;
        bool cancelShown = false;
        bool stillOpen = false;
        answerer.expect([&](QWidget* box) {
            cancelShown = app_->window.btnCancel()->isVisible();
            QVERIFY(!app_->ui.cancelRequested());
            // Closing while a step runs only asks the step to stop; the window stays open until
            // the step ends.
            app_->window.close();
            stillOpen = app_->window.isVisible();
            QVERIFY(app_->ui.cancelRequested());
            answerer.recordMessage(qobject_cast<QMessageBox*>(box));
            uitest::pressButton(box, QMessageBox::Ok);
        });
        app_->window.startUp({});
        QTest::keyClicks(app_->window.txtSource(), primary_);
        QTest::keyClicks(app_->window.txtDest(), secondary_);
        QTest::mouseClick(app_->window.btnOpen(), Qt::LeftButton);
        QVERIFY(cancelShown);
        QVERIFY(stillOpen);
        QCOMPARE(answerer.messages().size(), 1);
        // Once the step has ended, the delayed close is carried out and the settings are saved.
        QVERIFY(app_->wizard.ended());
        QVERIFY(!app_->window.isVisible());
        QVERIFY(!app_->window.btnCancel()->isVisible());
        QCOMPARE(app_->setting(QStringLiteral("Recent File List"), QStringLiteral("LastUsedSource")), primary_);
    }

    void cancelButtonAsksTheStepToStop()
    {
        QFile::remove(QDir(primary_).filePath(QStringLiteral("~todo.isd")));
        ModalAnswerer answerer;
        answerer.expect([&](QWidget* box) {
            QTest::mouseClick(app_->window.btnCancel(), Qt::LeftButton);
            QVERIFY(app_->ui.cancelRequested());
            answerer.recordMessage(qobject_cast<QMessageBox*>(box));
            uitest::pressButton(box, QMessageBox::Ok);
        });
        app_->window.startUp({});
        QTest::keyClicks(app_->window.txtSource(), primary_);
        QTest::keyClicks(app_->window.txtDest(), secondary_);
        QTest::mouseClick(app_->window.btnOpen(), Qt::LeftButton);
        // A Cancel ends the step but not the program.
        QVERIFY(!app_->wizard.ended());
        QVERIFY(app_->window.isVisible());
        QVERIFY(!app_->window.btnCancel()->isVisible());
        // The step has ended: the strip no longer says it is cancelling.
        QVERIFY(app_->window.progress()->caption() != QStringLiteral("Cancelling..."));
        // The next step starts afresh: Back, and a Next that meets another missing file.
        QTest::mouseClick(app_->window.btnReset(), Qt::LeftButton);
        // Back, then another missing file so the next Next also stops to show a message.
        QFile::remove(QDir(primary_).filePath(QStringLiteral("~phone.isd")));
        bool requestedDuringNext = true;
        answerer.expect([&](QWidget* box) {
            requestedDuringNext = app_->ui.cancelRequested();
            uitest::pressButton(box, QMessageBox::Ok);
        });
        QTest::mouseClick(app_->window.btnOpen(), Qt::LeftButton);
        // The earlier request to stop does not carry over to a new step.
        QVERIFY(!requestedDuringNext);
        QCOMPARE(answerer.unexpected(), 0);
    }

    void popUpOpensOnlyOnTheDirectionCellOfARecordRow()
    {
        ModalAnswerer answerer;
        analyzeDemo();
        frmMain& window = app_->window;
        QTest::mouseClick(window.iTab(1), Qt::LeftButton);
        // Tall enough for room below the last row, beside the comparison pane.
        window.resize(window.size() + QSize(0, 300));
        // The short wait lets the resize and relayout take effect before positions are read.
        QTest::qWait(50);
        const int row = detailsRowOf(app_->wizard, "A1003");

        // Right clicks in the record columns and below the last row, and a
        // left click on the direction cell: no menu.
        rightClick(window, cellCentre(window, row, 0));
        rightClick(window, cellCentre(window, row, 2));
        // The direction column's x, two pixels above the viewport's bottom edge: inside the grid
        // but below every row.
        rightClick(window, QPoint(cellCentre(window, row, 1).x(), window.Grid()->viewport()->height() - 2));
        QTest::mouseClick(window.Grid()->viewport(), Qt::LeftButton, {}, cellCentre(window, row, 1));
        // Gives any pop-up time to appear, so one would show up in the unexpected count.
        QTest::qWait(100);
        QCOMPARE(answerer.unexpected(), 0);

        // The primary-only record offers "--->", "DELETE" and "Ignore";
        // dismissing the menu changes nothing.
        MenuLook look;
        answerer.expect(popUp(&look, QString()));
        rightClick(window, cellCentre(window, row, 1));
        QCOMPARE(look.enabled, (std::array { true, false, true, true }));
        // Dismissing the menu leaves the recommended direction as it was.
        QCOMPARE(window.Grid()->model()->index(row - 1, 1).data().toString(), QStringLiteral("--->"));
        QVERIFY(answerer.allAnswered());
    }

    void hoverShowsTheRecordOnceAndTheDirectionColumnClearsIt()
    {
        ModalAnswerer answerer;
        analyzeDemo();
        frmMain& window = app_->window;
        QTest::mouseClick(window.iTab(1), Qt::LeftButton);
        const int row = detailsRowOf(app_->wizard, "A1003");
        const QString summary = app_->wizard.recordSummary(row, 0);
        QVERIFY(summary.contains(QStringLiteral("Flight to Oslo")));

        hover(window, cellCentre(window, row, 0));
        QCOMPARE(window.progress()->caption(), summary);
        hover(window, cellCentre(window, row, 1));
        // The direction column clears the strip.
        QCOMPARE(window.progress()->caption(), QString());
        // Back on the cell last described: it was shown already, so the
        // strip stays empty until another record cell is entered.
        hover(window, cellCentre(window, row, 0));
        QCOMPARE(window.progress()->caption(), QString());
        hover(window, cellCentre(window, detailsRowOf(app_->wizard, "A1004"), 2));
        // Another record's cell is described at once, here the secondary's cell in column 2.
        QVERIFY(window.progress()->caption().contains(QStringLiteral("Piano lesson")));
        // An empty record cell clears the strip.
        hover(window, cellCentre(window, row, 2));
        QCOMPARE(window.progress()->caption(), QString());
    }

    void backReturnsToTheSelectionPageWithTheTabsHidden()
    {
        ModalAnswerer answerer;
        analyzeDemo();
        frmMain& window = app_->window;
        // A record chosen by keyboard is described in the strip, until Back
        // takes the Details rows away.
        QTest::mouseClick(window.iTab(1), Qt::LeftButton);
        window.Grid()->setFocus();
        QTest::keyClick(window.Grid(), Qt::Key_Down);
        // Moving down by keyboard describes the newly current record in the strip.
        QVERIFY(!window.progress()->caption().isEmpty());
        QTest::mouseClick(window.btnReset(), Qt::LeftButton);
        QCOMPARE(window.pages()->currentWidget(), window.selectionPage());
        QCOMPARE(window.progress()->caption(), QString());
        QVERIFY(window.btnOpen()->isEnabled());
        QVERIFY(!window.iTab(0)->isVisible());
        // Back empties the Details grid and the strip but keeps the folders typed.
        QCOMPARE(window.Grid()->model()->rowCount(), 0);
        QCOMPARE(window.txtSource()->text(), primary_);
        // Next again opens afresh.
        QTest::mouseClick(window.btnOpen(), Qt::LeftButton);
        QCOMPARE(window.pages()->currentWidget(), window.resultsPage());
        QVERIFY(window.btnAnalyze()->isVisible() && window.btnAnalyze()->isEnabled());
        QCOMPARE(answerer.unexpected(), 0);
    }

    // File > Undo Last Synchronization shows what the last run changed and
    // what undoing it does; Cancel (the default) changes nothing, Undo puts
    // both folders back as they were before the run.
    void undoLastSynchronizationPreviewsAsksThenPutsBack()
    {
        const auto primaryBefore = uitest::stampsIn(primary_, DataSetKind::Appointments);
        const auto secondaryBefore = uitest::stampsIn(secondary_, DataSetKind::Appointments);
        ModalAnswerer answerer;
        frmMain& window = app_->window;
        // The answer is given before the menu item is triggered, because the message opens inside
        // that call.
        answerer.expectMessage();
        window.startUp({});
        window.mUndoLast()->trigger();
        QCOMPARE(answerer.messages(),
            QStringList { QStringLiteral("No synchronisation has been journalled yet, so there is nothing to undo.") });

        QTest::keyClicks(window.txtSource(), primary_);
        QTest::keyClicks(window.txtDest(), secondary_);
        QTest::mouseClick(window.btnOpen(), Qt::LeftButton);
        QTest::mouseClick(window.btnAnalyze(), Qt::LeftButton);
        QTest::mouseClick(window.btnSync(), Qt::LeftButton);
        const auto primarySynced = uitest::stampsIn(primary_, DataSetKind::Appointments);
        const auto secondarySynced = uitest::stampsIn(secondary_, DataSetKind::Appointments);
        QVERIFY(secondarySynced != secondaryBefore);

        QStringList previewed;
        // Builds an answer for the undo preview: it checks that Cancel is default and Undo
        // enabled, records each row's cells, then presses Undo or Return (Cancel).
        const auto lookThen = [&](bool undo) {
            return [&previewed, undo](QWidget* window) {
                auto* dialog = qobject_cast<frmUndo*>(window);
                QVERIFY2(dialog != nullptr, "expected the undo preview");
                QVERIFY(dialog->cancelButton()->isDefault());
                QVERIFY(dialog->undoButton()->isEnabled());
                previewed.clear();
                // Record, what undoing does, then the version there now and
                // the one before the sync, each by its content.
                for (int row = 0; row < dialog->records()->rowCount(); ++row)
                    previewed << QStringList { dialog->records()->item(row, frmUndo::RecordColumn)->text(),
                        dialog->records()->item(row, 6)->text(), dialog->records()->item(row, 4)->text(),
                        dialog->records()->item(row, 5)->text() }
                                     .join(QStringLiteral(" | "));
                if (undo)
                    QTest::mouseClick(dialog->undoButton(), Qt::LeftButton);
                else
                    QTest::keyClick(dialog, Qt::Key_Return); // the default button: Cancel
            };
        };
        answerer.expect(lookThen(false));
        window.mUndoLast()->trigger();
        previewed.sort();
        // 1002 was overwritten in the secondary, 1003 made there, 1004 made in the primary.
        const QString date = app_->wizard.recordSummary(detailsRowOf(app_->wizard, "A1002"), 0).section(' ', 0, 0);
        QCOMPARE(previewed,
            (QStringList {
                QStringLiteral("A1002 | will be put back | %1 Team meeting (moved) | %1 Team meeting").arg(date),
                QStringLiteral("A1003 | will be removed | %1 Flight to Oslo | (none)").arg(date),
                QStringLiteral("A1004 | will be removed | %1 Piano lesson | (none)").arg(date) }));
        // Cancel left both folders as synchronised.
        QCOMPARE(uitest::stampsIn(primary_, DataSetKind::Appointments), primarySynced);
        QCOMPARE(uitest::stampsIn(secondary_, DataSetKind::Appointments), secondarySynced);

        answerer.expect(lookThen(true));
        answerer.expectMessage();
        window.mUndoLast()->trigger();
        QVERIFY(answerer.allAnswered());
        // One record put back (A1002) and two removed (A1003 and A1004), matching the preview.
        QCOMPARE(answerer.messages().last(),
            QStringLiteral("1 record(s) put back, 2 removed, 0 changed since and left alone."));
        QCOMPARE(window.progress()->caption(),
            QStringLiteral("Undone: 1 record(s) put back, 2 removed, 0 changed since and left alone."));
        QCOMPARE(uitest::stampsIn(primary_, DataSetKind::Appointments), primaryBefore);
        // After undoing, both sides hold what they held before the run, and the wizard returns to
        // the selection page.
        QCOMPARE(uitest::stampsIn(secondary_, DataSetKind::Appointments), secondaryBefore);
        QCOMPARE(window.pages()->currentWidget(), window.selectionPage());
        QCOMPARE(answerer.unexpected(), 0);
    }

    void identicalDatabasesLeadToFinish()
    {
        // The primary's data copied as the secondary: nothing differs.
        QDir(secondary_).removeRecursively();
        // The secondary becomes an exact copy of the primary's files.
        QDir().mkpath(secondary_);
        for (const QString& name : QDir(primary_).entryList(QDir::Files))
            QVERIFY(QFile::copy(QDir(primary_).filePath(name), QDir(secondary_).filePath(name)));

        ModalAnswerer answerer;
        answerer.expectMessage();
        app_->window.startUp({});
        QTest::keyClicks(app_->window.txtSource(), primary_);
        QTest::keyClicks(app_->window.txtDest(), secondary_);
        QTest::mouseClick(app_->window.btnOpen(), Qt::LeftButton);
        QTest::mouseClick(app_->window.btnAnalyze(), Qt::LeftButton);
        QCOMPARE(answerer.messages(), QStringList { QStringLiteral("Database's are Identical") });
        QVERIFY(app_->window.btnFinished()->isVisible());
        // With nothing differing, Analyze offers only Finish and the result tabs stay hidden.
        QVERIFY(!app_->window.iTab(0)->isVisible());
    }

    void failedNextStaysOnTheSelectionPage()
    {
        ModalAnswerer answerer;
        answerer.expectMessage();
        app_->window.startUp({});
        QTest::keyClicks(app_->window.txtSource(), primary_);
        // A trailing slash still names the same folder, and Next refuses it.
        QTest::keyClicks(app_->window.txtDest(), primary_ + QStringLiteral("/"));
        QTest::mouseClick(app_->window.btnOpen(), Qt::LeftButton);
        QCOMPARE(answerer.messages(),
            QStringList {
                QStringLiteral("The Primary Folder and the Secondary Folder MUST be different from one another!") });
        QCOMPARE(app_->window.pages()->currentWidget(), app_->window.selectionPage());
        QVERIFY(app_->window.btnOpen()->isEnabled());
    }

    void autoRunSynchronisesAndClosesTheWindow()
    {
        const QString job = folder_->path(QStringLiteral("daily.sync"));
        QFile file(job);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The job file names both folders in the Corvane section, each with a trailing slash.
        file.write(
            QStringLiteral("[Corvane]\nPrimary Folder=%1/\nSecondary Folder=%2/\n").arg(primary_, secondary_).toUtf8());
        file.close();

        ModalAnswerer answerer;
        app_->window.startUp({ job, QStringLiteral("AUTORUN") });
        QVERIFY(app_->wizard.ended());
        QVERIFY(!app_->window.isVisible());
        QCOMPARE(answerer.unexpected(), 0);
        // Every recommendation applied: both sides hold all four appointments.
        QCOMPARE(uitest::stampsIn(secondary_, DataSetKind::Appointments).size(), std::size_t(4));
        QCOMPARE(uitest::stampsIn(primary_, DataSetKind::Appointments).size(), std::size_t(4));
        QCOMPARE(uitest::stampsIn(secondary_, DataSetKind::Appointments).at("1002"), Later);
    }

    void givingUpThePasswordPromptEndsTheProgram()
    {
        QFile::remove(QDir(primary_).filePath(QStringLiteral("~appt.isd")));
        QFile::remove(QDir(primary_).filePath(QStringLiteral("~appt.ism")));
        // The primary's Appointments database is rebuilt with a password.
        uitest::makeDatabase(primary_, DataSetKind::Appointments, { appointment("1001", Early, "Dentist") }, "Secret");

        ModalAnswerer answerer;
        QString heading;
        answerer.expect([&](QWidget* prompt) {
            heading = prompt->findChild<QLabel*>(QStringLiteral("Label2"))->text();
            // Closing the prompt gives it up, which the program answers with Access Denied and
            // then ends.
            prompt->close();
        });
        answerer.expectMessage();
        app_->window.startUp({});
        // The second and third data-set boxes are unticked, so the protected Appointments file is
        // the one opened.
        app_->window.DataType(2)->click();
        app_->window.DataType(3)->click();
        QCOMPARE(app_->wizard.dataSetCheck(2), CheckState::Unticked);
        QTest::keyClicks(app_->window.txtSource(), primary_);
        QTest::keyClicks(app_->window.txtDest(), secondary_);
        QTest::mouseClick(app_->window.btnOpen(), Qt::LeftButton);
        // The prompt's heading names the side and the data set asked about.
        QCOMPARE(heading, QStringLiteral("Primary Database\nAppointments"));
        QCOMPARE(answerer.messages(), QStringList { QStringLiteral("Access Denied") });
        QVERIFY(app_->wizard.ended());
        QVERIFY(!app_->window.isVisible());
        QCOMPARE(app_->setting(QStringLiteral("Recent File List"), QStringLiteral("LastUsedSource")), primary_);
    }

    void rightPasswordOpensThePairAndSavesItWhenAsked()
    {
        QFile::remove(QDir(primary_).filePath(QStringLiteral("~appt.isd")));
        QFile::remove(QDir(primary_).filePath(QStringLiteral("~appt.ism")));
        uitest::makeDatabase(primary_, DataSetKind::Appointments, { appointment("1001", Early, "Dentist") }, "Secret");

        ModalAnswerer answerer;
        answerer.expect(enterPassword(QStringLiteral("wrong")));
        answerer.expectMessage(); // Invalid Password
        // The second attempt uses a different letter case from the password given, is accepted,
        // and asks to save it.
        answerer.expect(enterPassword(QStringLiteral("sECRET"), true));
        app_->window.startUp({});
        QTest::keyClicks(app_->window.txtSource(), primary_);
        QTest::keyClicks(app_->window.txtDest(), secondary_);
        QTest::mouseClick(app_->window.btnOpen(), Qt::LeftButton);
        QCOMPARE(answerer.messages(), QStringList { QStringLiteral("Invalid Password") });
        // The message about a wrong entry never repeats what was typed.
        QVERIFY(!answerer.messages().join(QString()).contains(QStringLiteral("wrong")));
        QCOMPARE(app_->window.pages()->currentWidget(), app_->window.resultsPage());
        // Because Save Password was ticked, the harness's vault now holds the entry.
        QVERIFY(app_->vault.holds(QStringLiteral("sECRET")));
        QVERIFY(answerer.allAnswered());
        QCOMPARE(answerer.unexpected(), 0);
    }

    void fifthWrongPasswordEndsTheProgram()
    {
        QFile::remove(QDir(secondary_).filePath(QStringLiteral("~todo.isd")));
        QFile::remove(QDir(secondary_).filePath(QStringLiteral("~todo.ism")));
        uitest::makeDatabase(
            secondary_, DataSetKind::ToDoItems, { { "2001", Early, { { 10, "Renew passport" } } } }, "Secret");

        ModalAnswerer answerer;
        // Each of the five wrong guesses is answered with Invalid Password; the two messages after
        // them close the sequence.
        for (int attempt = 1; attempt <= 5; ++attempt) {
            answerer.expect(enterPassword(QStringLiteral("guess%1").arg(attempt)));
            answerer.expectMessage();
        }
        answerer.expectMessage(); // Too many password attempts
        answerer.expectMessage(); // Access Denied
        app_->window.startUp({});
        QTest::keyClicks(app_->window.txtSource(), primary_);
        QTest::keyClicks(app_->window.txtDest(), secondary_);
        QTest::mouseClick(app_->window.btnOpen(), Qt::LeftButton);
        QStringList expected(5, QStringLiteral("Invalid Password"));
        expected << QStringLiteral("Too many password attempts") << QStringLiteral("Access Denied");
        QCOMPARE(answerer.messages(), expected);
        QVERIFY(app_->wizard.ended());
        QVERIFY(!app_->window.isVisible());
        QCOMPARE(answerer.unexpected(), 0);
    }

    void clicksWhileAStepRunsDoNotChangeIt()
    {
        // A missing primary file makes Next say so midway (and leave its
        // data set out); meanwhile the person unticks a box and types into
        // a folder box.
        QFile::remove(QDir(primary_).filePath(QStringLiteral("~todo.isd")));
        ModalAnswerer answerer;
        answerer.expect([this, &answerer](QWidget* window) {
            // Clicks and typing while Next is blocked in its message must not change the step's
            // state.
            app_->window.DataType(3)->click();
            app_->window.txtSource()->insert(QStringLiteral("typed"));
            answerer.recordMessage(qobject_cast<QMessageBox*>(window));
            uitest::pressButton(window, QMessageBox::Ok);
        });
        app_->window.startUp({});
        QTest::keyClicks(app_->window.txtSource(), primary_);
        QTest::keyClicks(app_->window.txtDest(), secondary_);
        QTest::mouseClick(app_->window.btnOpen(), Qt::LeftButton);
        QCOMPARE(answerer.messages().size(), 1);
        QVERIFY(answerer.messages().constFirst().startsWith(QStringLiteral("Unable to locate or open database!")));
        // The box clicked during the step keeps its tick, in the wizard and on screen.
        QCOMPARE(app_->wizard.dataSetCheck(3), CheckState::Ticked);
        QCOMPARE(app_->window.DataType(3)->state(), CheckState::Ticked);
        QCOMPARE(app_->wizard.sourceText(), primary_);
        QCOMPARE(app_->window.txtSource()->text(), primary_);
        // The data set whose primary file is missing is greyed, left out of the pair.
        QCOMPARE(app_->wizard.dataSetCheck(2), CheckState::Greyed);
    }
};

QTEST_MAIN(WizardTest)
#include "tst_Wizard.moc"
