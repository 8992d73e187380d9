// The main window on a desktop that scales everything by two and draws its
// fonts larger still: every text stays whole.
#include "UiTestSupport.h"
#include "WizardHarness.h"

#include "ui/HoverButton.h"
#include "ui/Twips.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

using namespace corvane;

// Runs under the scale and font DPI that main sets; each test gets a fresh harness and folder.
class ScaledWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<uitest::IsolatedFolder> folder_;
    std::unique_ptr<uitest::WizardHarness> app_;

private slots:
    void init()
    {
        folder_ = std::make_unique<uitest::IsolatedFolder>();
        app_ = std::make_unique<uitest::WizardHarness>();
    }

    void cleanup()
    {
        app_.reset();
        folder_.reset();
    }

    void theSmartDeleteTipWrapsWhole()
    {
        // Confirms that the scaling set in main took effect before anything is measured.
        QVERIFY(app_->window.devicePixelRatio() >= 2.0);
        frmMain& window = app_->window;
        window.startUp({});
        // Enabled so that hovering shows its tip; the results page is shown without an analysis.
        window.CheckDelete()->setEnabled(true);
        window.pages()->setCurrentWidget(window.resultsPage());
        const QPoint at(40, 5);
        // A plain move at (40, 5) inside CheckDelete, sent to it directly.
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(window.CheckDelete()->mapToGlobal(at)), Qt::NoButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window.CheckDelete(), &move);
        QPlainTextEdit* tip = window.tooltip();
        QVERIFY(tip->isVisible());
        // Lets the tip lay out its text before its lines are counted.
        QCoreApplication::processEvents();
        // More than one line, and every line in sight.
        QVERIFY(tip->document()->firstBlock().layout()->lineCount() > 1);
        // Both maximums at 0 mean nothing needs scrolling.
        QCOMPARE(tip->verticalScrollBar()->maximum(), 0);
        QCOMPARE(tip->horizontalScrollBar()->maximum(), 0);
    }

    void buttonCaptionsFit()
    {
        frmMain& window = app_->window;
        window.startUp({});
        for (QWidget* page : { window.selectionPage(), window.resultsPage() })
            for (auto* button : page->findChildren<HoverButton*>()) {
                const QString caption = button->caption().remove(QLatin1Char('&'));
                QVERIFY2(
                    button->fontMetrics().horizontalAdvance(caption) <= button->width() - 20 - 2, qPrintable(caption));
            }
    }
};

int main(int argc, char** argv)
{
    // Set before the application exists, as a desktop session would.
    qputenv("QT_SCALE_FACTOR", "2");
    // Both are set before QApplication is built, so that it reads them as it starts.
    qputenv("QT_FONT_DPI", "120");
    QApplication app(argc, argv);
    ScaledWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ScaledWindow.moc"
