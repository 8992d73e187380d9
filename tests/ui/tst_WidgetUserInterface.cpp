/*
 * Checks WidgetUserInterface against a real owner window and ProgressStrip: messages and Yes/No or
 * Yes/No/Cancel questions shown as modal message boxes, the busy cursor, and progress and status
 * text sent to the strip. Each test gives a ModalAnswerer an answer that inspects and dismisses
 * the box the call opens, then compares what it recorded once the call has returned. init builds a
 * fresh folder, owner, strip and interface attached to both, and cleanup takes them down again for
 * the next test.
 */
#include "UiTestSupport.h"

#include "ui/ProgressStrip.h"
#include "ui/WidgetUserInterface.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QtTest>

using corvane::UserInterface;
using corvane::WidgetUserInterface;
using corvane::uitest::ModalAnswerer;

class WidgetUserInterfaceTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<corvane::uitest::IsolatedFolder> folder_;
    std::unique_ptr<QWidget> owner_;
    // Created as a Qt child of owner_, so owner_ deletes it; it is never deleted through this
    // pointer.
    corvane::ProgressStrip* strip_ = nullptr;
    std::unique_ptr<WidgetUserInterface> ui_;

private slots:
    void init()
    {
        folder_ = std::make_unique<corvane::uitest::IsolatedFolder>();
        owner_ = std::make_unique<QWidget>();
        strip_ = new corvane::ProgressStrip(owner_.get());
        // A fixed width of 400 makes bar widths predictable: progressGoesToTheStrip expects step 1
        // of 4 to be 400 / 4 = 100 wide.
        strip_->resize(400, strip_->height());
        owner_->show();
        ui_ = std::make_unique<WidgetUserInterface>();
        // Gives the interface its parent window and strip; the message test checks that each box's
        // parent is owner_.
        ui_->attach(owner_.get(), strip_);
    }

    void cleanup()
    {
        // The interface goes first because it holds owner_ and strip_; resetting owner_ then
        // deletes strip_ as its child.
        ui_.reset();
        owner_.reset();
        folder_.reset();
    }

    void messageIsTitledCorvaneWithoutIconAndAnOkButton()
    {
        ModalAnswerer answerer;
        // Runs while showMessage is blocked in the box; it checks that Ok is the only button and
        // that the box is parented to the owner.
        answerer.expect([&](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            QVERIFY(box != nullptr);
            QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
            QCOMPARE(box->parentWidget(), owner_.get());
            answerer.recordMessage(box);
            // Clicking Ok ends the modal box so showMessage can return.
            box->button(QMessageBox::Ok)->click();
        });
        ui_->showMessage(QStringLiteral("Database's are Identical"));
        QCOMPARE(answerer.messages(), QStringList { QStringLiteral("Database's are Identical") });
        QCOMPARE(answerer.titles(), QStringList { QStringLiteral("Corvane") });
        QVERIFY(!answerer.sawIcon());
    }

    void questionsAnswerWithTheButtonPressed_data()
    {
        // withCancel chooses whether Cancel is offered beside Yes and No, button is the standard
        // button clicked, and answer the Answer ask must return for it.
        QTest::addColumn<bool>("withCancel");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << false << int(QMessageBox::Yes) << int(UserInterface::Answer::Yes);
        QTest::newRow("no") << false << int(QMessageBox::No) << int(UserInterface::Answer::No);
        QTest::newRow("yes of three") << true << int(QMessageBox::Yes) << int(UserInterface::Answer::Yes);
        QTest::newRow("no of three") << true << int(QMessageBox::No) << int(UserInterface::Answer::No);
        QTest::newRow("cancel") << true << int(QMessageBox::Cancel) << int(UserInterface::Answer::Cancel);
    }

    void questionsAnswerWithTheButtonPressed()
    {
        QFETCH(bool, withCancel);
        QFETCH(int, button);
        QFETCH(int, answer);
        // Filled inside the answer and compared only after ask returns, because failing inside the
        // answer would leave the box open.
        QMessageBox::StandardButtons offered;
        ModalAnswerer answerer;
        answerer.expect([&](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            QVERIFY(box != nullptr);
            offered = box->standardButtons();
            answerer.recordMessage(box);
            // The row's int is turned back into the standard button it was made from.
            box->button(QMessageBox::StandardButton(button))->click();
        });
        QCOMPARE(int(ui_->ask(corvane::Question::SmartDelete, QStringLiteral("Would you like to enable Smart Delete?"),
                     withCancel)),
            answer);
        QCOMPARE(offered,
            withCancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel : QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(answerer.titles(), QStringList { QStringLiteral("Corvane") });
        QVERIFY(!answerer.sawIcon());
    }

    // Enter presses the default button: at every question it must be the
    // answer that leaves the records as they are.
    void enterAtEveryQuestionAnswersNo_data()
    {
        QTest::addColumn<int>("question");
        QTest::addColumn<bool>("withCancel");
        QTest::addColumn<int>("icon");
        QTest::newRow("smart delete") << int(corvane::Question::SmartDelete) << true << int(QMessageBox::NoIcon);
        QTest::newRow("upload offer") << int(corvane::Question::UploadOffer) << false << int(QMessageBox::NoIcon);
        // Of these questions, only the mass-deletion one is expected to carry a Warning icon.
        QTest::newRow("mass deletion") << int(corvane::Question::MassDeletion) << false << int(QMessageBox::Warning);
    }

    void enterAtEveryQuestionAnswersNo()
    {
        QFETCH(int, question);
        QFETCH(bool, withCancel);
        QFETCH(int, icon);
        // Starts at -1, which no icon value equals, so a box that never appears fails the icon
        // comparison.
        int shownIcon = -1;
        ModalAnswerer answerer;
        answerer.expect([&](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            QVERIFY(box != nullptr);
            shownIcon = int(box->icon());
            QCOMPARE(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
            // Return goes to the widget holding focus, or to the box itself if nothing has focus,
            // as a real key press would.
            QTest::keyClick(
                QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window, Qt::Key_Return);
        });
        QCOMPARE(ui_->ask(corvane::Question(question),
                     QStringLiteral("This run would delete 250 of the 323 "
                                    "Appointments records. Go on?"),
                     withCancel),
            UserInterface::Answer::No);
        QCOMPARE(shownIcon, icon);
    }

    void aShortMessageIsWideEnoughForItsTitle()
    {
        int width = 0;
        int titleWidth = 0;
        ModalAnswerer answerer;
        answerer.expect([&](QWidget* window) {
            width = window->width();
            titleWidth = window->fontMetrics().horizontalAdvance(window->windowTitle());
            corvane::uitest::pressButton(window, QMessageBox::Ok);
        });
        ui_->showMessage(QStringLiteral("Invalid Password"));
        // A zero width would mean no title was measured, and the width check below would then
        // prove nothing.
        QVERIFY(titleWidth > 0);
        // The title, the window's icon and the title bar's three buttons.
        QVERIFY2(width >= titleWidth + 96, qPrintable(QStringLiteral("%1 for %2").arg(width).arg(titleWidth)));
    }

    void escapeAtTheSmartDeleteQuestionIsCancel()
    {
        ModalAnswerer answerer;
        // With Cancel offered, Escape closes the box as Cancel rather than No.
        answerer.expect([](QWidget* window) { QTest::keyClick(window, Qt::Key_Escape); });
        QCOMPARE(ui_->ask(corvane::Question::SmartDelete, QStringLiteral("?"), true), UserInterface::Answer::Cancel);
    }

    void busyShowsTheHourglassUntilTheStepEnds()
    {
        // Being busy pushes a wait cursor as the application's override cursor.
        ui_->setBusy(true);
        QVERIFY(QGuiApplication::overrideCursor() != nullptr);
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // A message in the middle of the step shows the normal pointer.
        Qt::CursorShape duringMessage = Qt::WaitCursor;
        ModalAnswerer answerer;
        answerer.expect([&](QWidget* window) {
            // Read inside the box: the interface must switch to the arrow while a message waits
            // for the person.
            duringMessage = QGuiApplication::overrideCursor()->shape();
            corvane::uitest::pressButton(window, QMessageBox::Ok);
        });
        ui_->showMessage(QStringLiteral("Unable to locate or open database!"));
        QCOMPARE(duringMessage, Qt::ArrowCursor);
        // After the message the wait cursor is back, because the step is still busy.
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        ui_->setBusy(false);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        // An unbalanced end does not pop a cursor someone else set.
        ui_->setBusy(false);
        // A second end with nothing pushed leaves the override stack empty instead of failing.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void progressGoesToTheStrip()
    {
        ui_->showProgress(1, 4, QStringLiteral("Scanning Primary Database(s)..."));
        QCOMPARE(strip_->caption(), QStringLiteral("Scanning Primary Database(s)..."));
        // Step 1 of 4 on the 400-wide strip fills 100 pixels.
        QCOMPARE(strip_->barWidth(1), 100);
    }

    // What a step found (pairs not read) goes to the strip's status line,
    // in place of the caption of the pass before.
    void statusGoesToTheStripsStatusLine()
    {
        ui_->showProgress(4, 4, QStringLiteral("Scanning Secondary Database(s)..."));
        const QString found = QStringLiteral(
            "Appointments: both files unchanged since the last synchronization; their records were not read.");
        ui_->showStatus(found);
        // The status text replaces the caption shown for step 4 of 4.
        QCOMPARE(strip_->caption(), found);
    }
};

QTEST_MAIN(WidgetUserInterfaceTest)
#include "tst_WidgetUserInterface.moc"
