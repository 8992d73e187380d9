#include "UiTestSupport.h"
#include "WizardHarness.h"

#include "ui/DarkerPalette.h"
#include "ui/DataSetCheckBox.h"
#include "ui/DetailsGridView.h"
#include "ui/HelpWindow.h"
#include "ui/HoverButton.h"
#include "ui/ReadableColour.h"
#include "ui/RecordComparisonPane.h"
#include "ui/ScreenPlacement.h"
#include "ui/SummaryGridModel.h"
#include "ui/Twips.h"
#include "ui/frmAbout.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTableWidget>
#include <QTextBrowser>
#include <QtTest>

using namespace corvane;
using corvane::uitest::ModalAnswerer;

namespace {

const QString RecentFiles = QStringLiteral("Recent File List");
const QString Settings = QStringLiteral("Settings");
const QString FtpAddress = QStringLiteral("ftp://anna:s3cret@ftp.example.org/backup/");

// Answers a file dialog with a path (a file to open or save, or a folder).
ModalAnswerer::Answer choosePath(const QString& path, QString* titleSeen = nullptr)
{
    return [=](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        QVERIFY2(dialog != nullptr, "expected a file dialog");
        if (titleSeen != nullptr)
            *titleSeen = dialog->windowTitle();
        // Typed into the name box and confirmed with Enter, as a person would.
        auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(nameBox != nullptr);
        nameBox->setText(path);
        QTest::keyClick(nameBox, Qt::Key_Return);
    };
}

ModalAnswerer::Answer cancelDialog()
{
    return [](QWidget* window) { static_cast<QDialog*>(window)->reject(); };
}

QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<uitest::IsolatedFolder> folder_;
    std::unique_ptr<uitest::WizardHarness> app_;

    void store(const QString& section, const QString& key, const QString& value)
    {
        app_->settings.write(QStringLiteral("Corvane"), section, key, value);
    }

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

    void startUpRestoresEverySetting()
    {
        store(Settings, QStringLiteral("Left"), QStringLiteral("1500"));
        store(Settings, QStringLiteral("Top"), QStringLiteral("750"));
        store(Settings, QStringLiteral("Encrypt"), QStringLiteral("True"));
        store(RecentFiles, QStringLiteral("LastUsedSource"), QStringLiteral("/home/anna/pim/"));
        store(RecentFiles, QStringLiteral("LastUsedDest"), FtpAddress);
        store(RecentFiles, QStringLiteral("Appointments"), QStringLiteral("0"));
        store(RecentFiles, QStringLiteral("ToDo Items"), QStringLiteral("1"));
        store(RecentFiles, QStringLiteral("Telephone Book"), QStringLiteral("0"));
        store(RecentFiles, QStringLiteral("DeleteOpt"), QStringLiteral("1"));

        frmMain& window = app_->window;
        window.startUp({});
        QCOMPARE(window.pos(), QPoint(twipsToPixels(1500), twipsToPixels(750)));
        QVERIFY(window.mEncrypt()->isChecked());
        QCOMPARE(window.txtSource()->text(), QStringLiteral("/home/anna/pim/"));
        QCOMPARE(window.txtDest()->text(), FtpAddress);
        QCOMPARE(window.txtDest()->echoMode(), QLineEdit::Password);
        QCOMPARE(window.DataType(1)->state(), CheckState::Unticked);
        QCOMPARE(window.DataType(2)->state(), CheckState::Ticked);
        QCOMPARE(window.DataType(3)->state(), CheckState::Unticked);
        QCOMPARE(window.DataType(1)->text(), QStringLiteral("Appointments"));
        QCOMPARE(window.DataType(3)->text(), QStringLiteral("Telephone Book"));
        QVERIFY(window.CheckDelete()->isChecked());
        QVERIFY(!window.CheckDelete()->isEnabled());
        QCOMPARE(window.pages()->currentWidget(), window.selectionPage());
        QCOMPARE(window.windowTitle(), QStringLiteral("Corvane v") + VersionText());
    }

    void firstRunStartsWithTheDesignedDefaults()
    {
        frmMain& window = app_->window;
        window.startUp({});
        QCOMPARE(window.pos(), QPoint(0, 0));
        QVERIFY(!window.mEncrypt()->isChecked());
        for (int row = 1; row <= 3; ++row)
            QCOMPARE(window.DataType(row)->state(), CheckState::Ticked);
        QVERIFY(!window.CheckDelete()->isChecked());
        QVERIFY(window.txtSource()->text().isEmpty());
        QVERIFY(!window.iTab(0)->isVisible() && !window.iTab(1)->isVisible());
        // It opens at the designed size, which is also the least it can have.
        QCOMPARE(window.size(), window.minimumSize());
        QVERIFY(window.maximumSize().width() > window.width() && window.maximumSize().height() > window.height());
        QVERIFY(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    }

    void aLargerWindowGivesTheRoomToTheGrids()
    {
        frmMain& window = app_->window;
        window.startUp({});
        const QSize designed = window.size();
        const QRect next = window.btnOpen()->geometry();
        const QRect source = window.txtSource()->geometry();
        const QRect help = window.btnHelp()->geometry();
        const QSize grow(240, 160);
        window.resize(designed + grow);
        QApplication::processEvents();
        // The folder boxes widen, the buttons keep to the bottom right.
        QCOMPARE(window.txtSource()->width(), source.width() + grow.width());
        QCOMPARE(window.btnOpen()->geometry(), next.translated(grow.width(), grow.height()));
        QCOMPARE(window.btnHelp()->geometry(), help.translated(grow.width(), grow.height()));
        // The grids take the rest.
        window.pages()->setCurrentWidget(window.resultsPage());
        QApplication::processEvents();
        QWidget* grids = window.Summary()->parentWidget();
        QCOMPARE(grids->size(), QSize(twipsToPixels(7095), twipsToPixels(2895)) + grow);
        QCOMPARE(window.btnAnalyze()->geometry().bottomRight(),
            twipsRect(5880, 3600, 1335, 495).bottomRight() + QPoint(grow.width(), grow.height()));

        window.close();
        // Only the size given to the results page is kept (tst_OpeningSize):
        // the selection page opens as designed again.
        app_.reset();
        app_ = std::make_unique<uitest::WizardHarness>();
        app_->window.startUp({});
        QCOMPARE(app_->window.size(), designed);
        // Never smaller than designed.
        app_->window.resize(10, 10);
        QCOMPARE(app_->window.size(), designed);
    }

    void everyWayOutSavesEverySetting_data()
    {
        QTest::addColumn<QString>("wayOut");
        QTest::newRow("File, Exit") << QStringLiteral("exit");
        QTest::newRow("close box") << QStringLiteral("close");
    }

    void everyWayOutSavesEverySetting()
    {
        QFETCH(QString, wayOut);
        store(RecentFiles, QStringLiteral("DeleteOpt"), QStringLiteral("1"));
        frmMain& window = app_->window;
        window.startUp({});

        QTest::keyClicks(window.txtSource(), QStringLiteral("/home/anna/pim"));
        QTest::keyClicks(window.txtDest(), FtpAddress);
        window.DataType(1)->click();
        window.mEncrypt()->trigger();
        QCOMPARE(window.txtDest()->echoMode(), QLineEdit::Password);
        // The password is kept only because the person asks for it.
        window.mKeepPassword()->trigger();
        QVERIFY(window.mKeepPassword()->isChecked());
        window.move(120, 90);

        if (wayOut == QStringLiteral("exit"))
            window.mExit()->trigger();
        else
            window.close();
        QVERIFY(app_->wizard.ended());
        QVERIFY(!window.isVisible());

        QCOMPARE(app_->setting(Settings, QStringLiteral("Left")), QString::number(pixelsToTwips(120)));
        QCOMPARE(app_->setting(Settings, QStringLiteral("Top")), QString::number(pixelsToTwips(90)));
        QCOMPARE(app_->setting(Settings, QStringLiteral("Encrypt")), QStringLiteral("True"));
        QCOMPARE(app_->setting(RecentFiles, QStringLiteral("LastUsedSource")), QStringLiteral("/home/anna/pim"));
        // Saved whole, although the box showed it masked: the address in the
        // settings file, its password in the keyring.
        QCOMPARE(app_->setting(RecentFiles, QStringLiteral("LastUsedDest")),
            QStringLiteral("ftp://anna:@ftp.example.org/backup/"));
        QVERIFY(app_->vault.holds(QStringLiteral("s3cret")));
        QVERIFY(!readFile(app_->settings.filePath(QStringLiteral("Corvane"))).contains(QStringLiteral("s3cret")));
        QCOMPARE(app_->setting(RecentFiles, QStringLiteral("Appointments")), QStringLiteral("0"));
        QCOMPARE(app_->setting(RecentFiles, QStringLiteral("ToDo Items")), QStringLiteral("1"));
        QCOMPARE(app_->setting(RecentFiles, QStringLiteral("Telephone Book")), QStringLiteral("1"));
        QCOMPARE(app_->setting(RecentFiles, QStringLiteral("DeleteOpt")), QStringLiteral("1"));
    }

    void encryptFtpPathsMasksOnlyFtpAddresses_data()
    {
        QTest::addColumn<QString>("dest");
        QTest::addColumn<bool>("masked");
        // Without a password: one in the address masks it whatever the option says.
        QTest::newRow("ftp address") << QStringLiteral("ftp://anna@ftp.example.org/backup/") << true;
        QTest::newRow("capitals") << QStringLiteral("FTP://anna@host/") << true;
        QTest::newRow("folder") << QStringLiteral("/media/usb/backup/") << false;
    }

    void encryptFtpPathsMasksOnlyFtpAddresses()
    {
        QFETCH(QString, dest);
        QFETCH(bool, masked);
        frmMain& window = app_->window;
        window.startUp({});
        QTest::keyClicks(window.txtDest(), dest);
        QCOMPARE(window.txtDest()->echoMode(), QLineEdit::Normal);
        window.mEncrypt()->trigger();
        QCOMPARE(window.txtDest()->echoMode(), masked ? QLineEdit::Password : QLineEdit::Normal);
        QCOMPARE(window.txtDest()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, window.txtDest()),
            int('*'));
        QCOMPARE(window.txtDest()->text(), dest);
        window.mEncrypt()->trigger();
        QCOMPARE(window.txtDest()->echoMode(), QLineEdit::Normal);
    }

    void saveAsThenOpenRoundTripsTheFirstPage()
    {
        frmMain& window = app_->window;
        window.startUp({});
        QTest::keyClicks(window.txtSource(), QStringLiteral("/home/anna/pim/"));
        QTest::keyClicks(window.txtDest(), QStringLiteral("/media/usb/backup/"));
        window.DataType(2)->click();

        ModalAnswerer answerer;
        QString title;
        answerer.expect(choosePath(folder_->path(QStringLiteral("weekly")), &title));
        window.mSaveAs()->trigger();
        QCOMPARE(title, QStringLiteral("Save As..."));
        const QString saved = folder_->path(QStringLiteral("weekly.sync"));
        QCOMPARE(readFile(saved),
            QStringLiteral("[Corvane]\nPrimary Folder=/home/anna/pim/\n"
                           "Secondary Folder=/media/usb/backup/\nAppointments=1\n"
                           "ToDo Items=0\nTelephone Book=1\n"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Corvane v%1 - weekly.sync").arg(VersionText()));

        // Change the page, then open the file again.
        window.txtSource()->clear();
        QTest::keyClicks(window.txtSource(), QStringLiteral("/elsewhere/"));
        window.DataType(2)->click();
        window.DataType(3)->click();
        answerer.expect(choosePath(saved, &title));
        window.mOpen()->trigger();
        QCOMPARE(title, QStringLiteral("Open As..."));
        QCOMPARE(window.txtSource()->text(), QStringLiteral("/home/anna/pim/"));
        QCOMPARE(window.txtDest()->text(), QStringLiteral("/media/usb/backup/"));
        QCOMPARE(window.DataType(2)->state(), CheckState::Unticked);
        QCOMPARE(window.DataType(3)->state(), CheckState::Ticked);
        QCOMPARE(app_->wizard.sourceText(), QStringLiteral("/home/anna/pim/"));
        QCOMPARE(answerer.unexpected(), 0);
    }

    void fileDialogsStartInTheFolderOfTheLastSyncFile()
    {
        frmMain& window = app_->window;
        window.startUp({});
        ModalAnswerer answerer;
        QString firstFolder;
        answerer.expect([&](QWidget* dialog) {
            firstFolder = qobject_cast<QFileDialog*>(dialog)->directory().absolutePath();
            static_cast<QDialog*>(dialog)->reject();
        });
        window.mOpen()->trigger();
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(firstFolder, QFileInfo(documents).isDir() ? documents : QDir::homePath());
        QVERIFY(firstFolder != QCoreApplication::applicationDirPath());

        const QString jobs = folder_->makeDir(QStringLiteral("jobs"));
        answerer.expect(choosePath(jobs + QStringLiteral("/weekly.sync")));
        window.mSaveAs()->trigger();
        QString nextFolder;
        answerer.expect([&](QWidget* dialog) {
            nextFolder = qobject_cast<QFileDialog*>(dialog)->directory().absolutePath();
            static_cast<QDialog*>(dialog)->reject();
        });
        window.mOpen()->trigger();
        QCOMPARE(nextFolder, jobs);
        QCOMPARE(answerer.unexpected(), 0);
    }

    void longSyncValuesOpenWhole()
    {
        // A deep folder: far beyond the 80 characters once kept.
        const QString deep = QStringLiteral("/home/anna/") + QString(50, QLatin1Char('d'))
            + QStringLiteral("/very long folder name for the backups of the whole family/2026/december/week 51/");
        QVERIFY(deep.size() > 120);
        const QString job = folder_->path(QStringLiteral("deep.sync"));
        QFile file(job);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[Corvane]\nPrimary Folder=%1\nSecondary Folder=%1backup/\n").arg(deep).toUtf8());
        file.close();

        frmMain& window = app_->window;
        window.startUp({ job });
        QCOMPARE(window.txtSource()->text(), deep);
        QCOMPARE(window.txtDest()->text(), deep + QStringLiteral("backup/"));
        // Saved back whole.
        ModalAnswerer answerer;
        const QString copy = folder_->path(QStringLiteral("copy.sync"));
        answerer.expect(choosePath(copy));
        window.mSaveAs()->trigger();
        QVERIFY(readFile(copy).contains(QStringLiteral("Primary Folder=") + deep + QStringLiteral("\n")));
    }

    void aMissingSyncFileIsReportedAndRunsNothing()
    {
        ModalAnswerer answerer;
        answerer.expectMessage();
        const QString missing = folder_->path(QStringLiteral("nothere.sync"));
        app_->window.startUp({ missing, QStringLiteral("AUTORUN") });
        QCOMPARE(answerer.messages(),
            QStringList { QStringLiteral("The settings file %1 could not be found.").arg(missing) });
        QVERIFY(!app_->wizard.ended());
        QVERIFY(app_->window.isVisible());
        QCOMPARE(app_->window.pages()->currentWidget(), app_->window.selectionPage());
        QCOMPARE(answerer.unexpected(), 0);
    }

    void aWindowSavedOnAMissingMonitorComesBackOnScreen_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::newRow("far right and down") << 200000 << 150000;
        QTest::newRow("left of the screen") << -90000 << 300;
        QTest::newRow("above the screen") << 300 << -60000;
        QTest::newRow("half off the right edge") << 9000 << 300;
    }

    void aWindowSavedOnAMissingMonitorComesBackOnScreen()
    {
        QFETCH(int, left);
        QFETCH(int, top);
        store(Settings, QStringLiteral("Left"), QString::number(left));
        store(Settings, QStringLiteral("Top"), QString::number(top));
        frmMain& window = app_->window;
        window.startUp({});
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(screen.contains(QRect(window.pos(), window.size())),
            qPrintable(QStringLiteral("window at %1,%2").arg(window.x()).arg(window.y())));
        // A position on the screen stays as it was.
        app_.reset();
        app_ = std::make_unique<uitest::WizardHarness>();
        store(Settings, QStringLiteral("Left"), QStringLiteral("1500"));
        store(Settings, QStringLiteral("Top"), QStringLiteral("750"));
        app_->window.startUp({});
        QCOMPARE(app_->window.pos(), QPoint(twipsToPixels(1500), twipsToPixels(750)));
    }

    // The whole frame, title bar included, on the screen: a window saved
    // low on a larger screen has its bottom strip in sight on a small one.
    void theClampKeepsTheWholeFrameOnAScreen_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QPoint>("placed");
        const QList<QRect> small { QRect(0, 0, 1024, 768) };
        QTest::newRow("bottom off a 1024x768 screen") << QRect(300, 600, 520, 380) << QPoint(300, 388);
        QTest::newRow("right and bottom off") << QRect(900, 700, 520, 380) << QPoint(504, 388);
        QTest::newRow("above the top") << QRect(100, -20, 520, 380) << QPoint(100, 0);
        QTest::newRow("already whole") << QRect(10, 10, 520, 380) << QPoint(10, 10);
        QTest::newRow("larger than the screen keeps its title bar") << QRect(200, 200, 1100, 900) << QPoint(0, 0);
        QTest::newRow("on a monitor no longer there") << QRect(3000, 2000, 520, 380) << QPoint(504, 388);
    }

    void theClampKeepsTheWholeFrameOnAScreen()
    {
        QFETCH(QRect, frame);
        QFETCH(QPoint, placed);
        QCOMPARE(corvane::placeOnScreens(frame, { QRect(0, 0, 1024, 768) }), placed);
    }

    void aFrameNotYetDrawnIsReckonedWithATitleBar()
    {
        const QMargins guessed = corvane::expectedFrameMargins(QMargins(), 24, 4);
        QCOMPARE(guessed, QMargins(4, 28, 4, 4));
        QCOMPARE(corvane::expectedFrameMargins(QMargins(1, 30, 1, 1), 24, 4), QMargins(1, 30, 1, 1));
        // The window's inside at (300, 600) with that frame: the frame is
        // moved up until its bottom border is on the screen.
        const QSize inside(520, 380);
        const QRect frame(QPoint(300, 600), inside.grownBy(guessed));
        const QPoint at = corvane::placeOnScreens(frame, { QRect(0, 0, 1024, 768) });
        QCOMPARE(at.y() + inside.height() + guessed.top() + guessed.bottom(), 768);
    }

    void theKeyringIsNotAskedAtExitUnlessThePersonAsked()
    {
        frmMain& window = app_->window;
        window.startUp({});
        QTest::keyClicks(window.txtDest(), FtpAddress);
        window.close();
        QVERIFY(app_->wizard.ended());
        QCOMPARE(app_->vault.calls, 0);
        QVERIFY(!app_->vault.holds(QStringLiteral("s3cret")));
    }

    void noKeyringIsSaidWhenThePersonAsksToKeepThePassword()
    {
        app_->vault.reachable = false;
        frmMain& window = app_->window;
        window.startUp({});
        QTest::keyClicks(window.txtDest(), FtpAddress);
        ModalAnswerer answerer;
        answerer.expectMessage();
        window.mKeepPassword()->trigger();
        QCOMPARE(answerer.messages().size(), 1);
        QVERIFY(answerer.messages().constFirst().startsWith(QStringLiteral("No keyring can be reached")));
        QVERIFY(!window.mKeepPassword()->isChecked());
        const int callsBefore = app_->vault.calls;
        window.close();
        QCOMPARE(app_->vault.calls, callsBefore);
    }

    void cancellingOpenOrSaveChangesNothing()
    {
        frmMain& window = app_->window;
        window.startUp({});
        QTest::keyClicks(window.txtSource(), QStringLiteral("/home/anna/pim/"));
        const QString caption = window.windowTitle();
        ModalAnswerer answerer;
        answerer.expect(cancelDialog());
        answerer.expect(cancelDialog());
        window.mSaveAs()->trigger();
        window.mOpen()->trigger();
        QVERIFY(answerer.allAnswered());
        QCOMPARE(window.windowTitle(), caption);
        QCOMPARE(window.txtSource()->text(), QStringLiteral("/home/anna/pim/"));
    }

    void browseFillsTheBoxAndEveryBrowseEndsBothBoxesWithASeparator()
    {
        frmMain& window = app_->window;
        window.startUp({});
        const QString chosen = folder_->makeDir(QStringLiteral("pim data"));
        QTest::keyClicks(window.txtDest(), QStringLiteral("ftp://anna:pw@host/backup"));

        ModalAnswerer answerer;
        QString title;
        answerer.expect(choosePath(chosen, &title));
        QTest::mouseClick(window.HoverButton1(0), Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("Browse for Almanor Data Folder"));
        QCOMPARE(window.txtSource()->text(), chosen + QStringLiteral("/"));
        QCOMPARE(window.txtDest()->text(), QStringLiteral("ftp://anna:pw@host/backup/"));

        // A cancelled browse still tidies both boxes, and adds no second separator.
        answerer.expect(cancelDialog());
        QTest::mouseClick(window.HoverButton1(1), Qt::LeftButton);
        QCOMPARE(window.txtSource()->text(), chosen + QStringLiteral("/"));
        QCOMPARE(window.txtDest()->text(), QStringLiteral("ftp://anna:pw@host/backup/"));
        QCOMPARE(app_->wizard.sourceText(), chosen + QStringLiteral("/"));
        QCOMPARE(answerer.unexpected(), 0);
    }

    void ftpButtonShowsItsDialogThenTidiesTheBoxes()
    {
        frmMain& window = app_->window;
        window.startUp({});
        QWidget* owner = nullptr;
        window.setFtpDialog([&](QWidget* ownerWindow) {
            owner = ownerWindow;
            app_->wizard.setDestText(QStringLiteral("ftp://anna:pw@host/dir"));
        });
        QTest::mouseClick(window.HoverButton1(2), Qt::LeftButton);
        QCOMPARE(owner, &window);
        QCOMPARE(window.txtDest()->text(), QStringLiteral("ftp://anna:pw@host/dir/"));
    }

    void helpOpensTheHelpFileAtItsContents()
    {
        frmMain& window = app_->window;
        window.startUp({});
        QVERIFY(QFileInfo::exists(HelpWindow::helpFilePath()));
        QTest::mouseClick(window.btnHelp(), Qt::LeftButton);
        auto* help = window.findChild<HelpWindow*>();
        QVERIFY(help != nullptr);
        QVERIFY(help->isVisible());
        QCOMPARE(help->browser()->source(), QUrl::fromLocalFile(HelpWindow::helpFilePath()));
        QVERIFY(help->browser()->toPlainText().contains(QStringLiteral("Smart Delete")));
        // The menu item opens the same window again.
        window.mHelpFile()->trigger();
        QCOMPARE(window.findChildren<HelpWindow*>().size(), 1);
    }

    void missingHelpFileIsReported()
    {
        ModalAnswerer answerer;
        answerer.expectMessage();
        QCOMPARE(HelpWindow::showContents(&app_->window, folder_->path(QStringLiteral("gone/Corvane.html"))), nullptr);
        QCOMPARE(answerer.messages().size(), 1);
        QVERIFY(answerer.messages().constFirst().contains(QStringLiteral("help file could not be found")));
        QCOMPARE(answerer.titles(), QStringList { QStringLiteral("Corvane") });
    }

    void aboutShowsTheVersion()
    {
        frmMain& window = app_->window;
        window.startUp({});
        ModalAnswerer answerer;
        QString version;
        QString title;
        answerer.expect([&](QWidget* dialog) {
            auto* about = qobject_cast<frmAbout*>(dialog);
            QVERIFY(about != nullptr);
            version = about->versionLabel()->text();
            title = about->windowTitle();
            about->findChild<QPushButton*>()->click();
        });
        window.mAbout()->trigger();
        QCOMPARE(version, QStringLiteral("v") + VersionText());
        QCOMPARE(title, QStringLiteral("About Corvane"));
        QVERIFY(window.isVisible());
    }

    void smartDeleteTipShowsLeftOfThePointerAndHidesElsewhere()
    {
        frmMain& window = app_->window;
        window.startUp({});
        // Only an enabled box shows the tip; Next enables it.
        window.CheckDelete()->setEnabled(true);
        window.pages()->setCurrentWidget(window.resultsPage());
        const QPoint at(40, 5);
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(window.CheckDelete()->mapToGlobal(at)), Qt::NoButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window.CheckDelete(), &move);
        QVERIFY(window.tooltip()->isVisible());
        QCOMPARE(
            window.tooltip()->x() + window.tooltip()->width(), window.CheckDelete()->x() + at.x() - twipsToPixels(250));
        QVERIFY(window.tooltip()->toPlainText().startsWith(QStringLiteral("If a record was deleted")));
        // Wrapped and whole: nothing left below the box.
        QCOMPARE(window.tooltip()->verticalScrollBar()->maximum(), 0);
        QVERIFY(window.tooltip()->toPlainText().endsWith(QStringLiteral("other database.")));

        QMouseEvent away(QEvent::MouseMove, QPointF(5, 5), QPointF(window.resultsPage()->mapToGlobal(QPoint(5, 5))),
            Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window.resultsPage(), &away);
        QVERIFY(!window.tooltip()->isVisible());
    }

    void summaryShowsDeletionsInRedAndLabelsInBold()
    {
        SummaryGrid grid;
        grid.cell(SummaryGrid::ToBeDeleted, 0) = QStringLiteral("2");
        grid.deletionsHighlighted = true;
        SummaryGridModel model([&grid]() -> const SummaryGrid& { return grid; });
        QCOMPARE(model.index(SummaryGrid::ToBeDeleted, 0).data().toString(), QStringLiteral("2"));
        // Red, and readable on the grid's cells and its label column, on a
        // light palette and on a dark one.
        const QPalette before = QApplication::palette();
        for (const QPalette& palette : { before, corvane::darkerPalette() }) {
            QApplication::setPalette(palette);
            for (int column : { 0, 1 }) {
                const QColor red
                    = model.index(SummaryGrid::ToBeDeleted, column).data(Qt::ForegroundRole).value<QBrush>().color();
                QCOMPARE(red.hslHue(), 0);
                QVERIFY(red.red() > red.green() + 60);
                const QColor behind = column == 1 ? palette.color(QPalette::Button) : palette.color(QPalette::Base);
                QVERIFY2(corvane::contrastRatio(red, behind) >= 4.5, qPrintable(red.name() + behind.name()));
            }
        }
        QApplication::setPalette(before);
        grid.deletionsHighlighted = false;
        QVERIFY(model.index(SummaryGrid::ToBeDeleted, 0).data(Qt::ForegroundRole).value<QBrush>().color()
            != QColor(255, 0, 0));
        QVERIFY(model.index(SummaryGrid::Header, 0).data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(model.index(SummaryGrid::Actual, 1).data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(!model.index(SummaryGrid::Actual, 0).data(Qt::FontRole).isValid());
    }

    // Disabled decision controls stay readable, yet dimmer than enabled
    // ones: at least 3:1 on their face, enabled captions 4.5:1, in a light
    // palette and in a dark one, also after switching between them.
    void disabledDecisionControlsStayReadable()
    {
        frmMain& window = app_->window;
        window.startUp({});
        const QList<QWidget*> controls { window.comparisonPane()->findChild<QPushButton*>(
                                             QStringLiteral("keepPrimary")),
            window.comparisonPane()->findChild<QPushButton*>(QStringLiteral("keepSecondary")), window.CheckDelete() };
        const QPalette before = QApplication::palette();
        for (const QPalette& palette : { before, corvane::darkerPalette(), before }) {
            QApplication::setPalette(palette);
            for (QWidget* control : controls) {
                QVERIFY(control != nullptr);
                QVERIFY(!control->isEnabled());
                const bool box = qobject_cast<QCheckBox*>(control) != nullptr;
                const QPalette::ColorRole text = box ? QPalette::WindowText : QPalette::ButtonText;
                const QPalette::ColorRole face = box ? QPalette::Window : QPalette::Button;
                const QPalette& shown = control->palette();
                const double disabled = corvane::contrastRatio(
                    shown.color(QPalette::Disabled, text), shown.color(QPalette::Disabled, face));
                const double enabled
                    = corvane::contrastRatio(shown.color(QPalette::Active, text), shown.color(QPalette::Active, face));
                const QString what
                    = control->objectName() + QStringLiteral(" on ") + palette.color(QPalette::Window).name();
                QVERIFY2(disabled >= 3.0, qPrintable(what + QStringLiteral(": %1").arg(disabled)));
                QVERIFY2(enabled >= 4.5, qPrintable(what + QStringLiteral(": %1").arg(enabled)));
                QVERIFY2(disabled < enabled, qPrintable(what));
            }
        }
        QApplication::setPalette(before);
    }

    // The grid's and the pane's selection looks different while another
    // control has the keyboard, readable either way, on both palettes.
    void aSelectionShowsWhetherItsViewHasTheKeyboard()
    {
        frmMain& window = app_->window;
        window.startUp({});
        const QPalette before = QApplication::palette();
        for (const QPalette& palette : { before, corvane::darkerPalette() }) {
            QApplication::setPalette(palette);
            const std::array<QAbstractItemView*, 2> views { window.Grid(), window.comparisonPane()->table() };
            for (QAbstractItemView* view : views) {
                const QPalette& shown = view->palette();
                QVERIFY(shown.color(QPalette::Inactive, QPalette::Highlight)
                    != shown.color(QPalette::Active, QPalette::Highlight));
                QVERIFY(corvane::contrastRatio(shown.color(QPalette::Inactive, QPalette::HighlightedText),
                            shown.color(QPalette::Inactive, QPalette::Highlight))
                    >= 4.5);
            }
        }
        QApplication::setPalette(before);
    }

    void everyCaptionFitsItsControl()
    {
        // Texts that do not fit are cut off on screen: every label, box and
        // button of both pages must hold its caption whole.
        frmMain& window = app_->window;
        window.startUp({});
        window.iTab(0)->show();
        window.iTab(1)->show();
        for (QWidget* page : { window.selectionPage(), window.resultsPage() }) {
            for (auto* button : page->findChildren<HoverButton*>()) {
                // As shown: the "&" of an access key only underlines its letter.
                const QString shown = button->caption().remove(QLatin1Char('&'));
                const int room = button->width() - 20 - 2;
                QVERIFY2(button->fontMetrics().horizontalAdvance(shown) <= room, qPrintable(shown));
            }
            for (auto* box : page->findChildren<QCheckBox*>()) {
                QStyleOptionButton option;
                option.initFrom(box);
                const int indicator = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, box)
                    + box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, box);
                QVERIFY2(box->fontMetrics().horizontalAdvance(box->text()) + indicator <= box->width(),
                    qPrintable(box->text()));
                QVERIFY2(box->fontMetrics().height() <= box->height() + 2, qPrintable(box->text()));
            }
            for (auto* frame : page->findChildren<QGroupBox*>())
                QVERIFY2(frame->fontMetrics().horizontalAdvance(frame->title()) + 16 <= frame->width(),
                    qPrintable(frame->title()));
            for (auto* tab : page->findChildren<QPushButton*>())
                QVERIFY2(
                    tab->fontMetrics().horizontalAdvance(tab->text()) + 8 <= tab->width(), qPrintable(tab->text()));
        }
        const QLabel* title = window.Label1()[0];
        QVERIFY(title->heightForWidth(title->width()) <= title->height());
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_MainWindow.moc"
