#include "UiTestSupport.h"
#include "WizardHarness.h"

#include "secondary/BackupSecondary.h"
#include "support/FtpServer.h"
#include "support/ServerPorts.h"
#include "ui/DataSetCheckBox.h"
#include "ui/HoverButton.h"
#include "ui/ProgressStrip.h"

#include <QCryptographicHash>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

using namespace corvane;
using corvane::uitest::ModalAnswerer;
using corvane::uitest::TestRecord;

namespace {

QByteArray hashOf(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(in.readAll(), QCryptographicHash::Sha256)
                                        : QByteArray();
}

// Appointments with texts that do not pack small, so that the backup is
// many blocks long.
std::vector<TestRecord> manyAppointments()
{
    std::vector<TestRecord> records;
    for (int i = 0; i < 400; ++i) {
        const QByteArray text = QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha256).toHex();
        records.push_back({ std::to_string(1000 + i), "44000.5", { { 1, "2001-03-05" }, { 7, text.toStdString() } } });
    }
    return records;
}

} // namespace

// The wizard against a real FTP server that stops sending in the middle of
// a download.
class RemoteWizardTest : public QObject {
    Q_OBJECT

public:
    // Run by QTEST_MAIN before the application starts any thread: an
    // ordinary user's program moves into a namespace where the server may
    // open port 21 (ServerPorts).
    static void initMain() { test::prepareServerPorts(); }

private slots:
    // While the transfer waits, the window keeps answering: timers fire,
    // the strip shows the download, then counts the wait, and Cancel ends
    // the step and leaves the strip blank. Nothing is replaced: the primary
    // and the served backup are as they were, and no copy is left in the
    // temporary folder.
    void aStalledDownloadKeepsTheWindowAnsweringAndCancelEndsIt()
    {
        if (!test::serverPortsUsable())
            QSKIP(qPrintable(test::serverPortsProblem()));
        uitest::IsolatedFolder folder;
        const QString primary = folder.makeDir(QStringLiteral("primary"));
        const QString served = folder.makeDir(QStringLiteral("served"));
        const QString staging = folder.makeDir(QStringLiteral("staging"));
        uitest::makeDatabase(primary, DataSetKind::Appointments, { { "1", "44000.5", { { 7, "Dentist" } } } });
        uitest::makeDatabase(staging, DataSetKind::Appointments, manyAppointments());
        {
            DataSetTable table;
            QVERIFY(CompressToBackup(table.row(1), staging, served));
        }
        const QString backup = QDir(served).filePath(QStringLiteral("appt.bak"));
        QVERIFY(QFileInfo(backup).size() > 8 * 1024);
        const QByteArray servedBefore = hashOf(backup);
        const QByteArray primaryBefore = hashOf(QDir(primary).filePath(QStringLiteral("~appt.isd")));

        test::FtpServer::Options options;
        options.root = served;
        options.stallAfter = 4096;
        test::FtpServer server(options);
        QVERIFY2(server.start(), qPrintable(server.errorString()));

        uitest::WizardHarness app;
        frmMain& window = app.window;
        window.startUp({});
        QTest::keyClicks(window.txtSource(), primary);
        window.txtDest()->setText(server.address());
        for (int row = 1; row <= 3; ++row) {
            if ((window.DataType(row)->state() == CheckState::Ticked) != (row == 1))
                QTest::mouseClick(window.DataType(row), Qt::LeftButton);
        }
        QCOMPARE(app.wizard.dataSetCheck(1), CheckState::Ticked);
        QCOMPARE(app.wizard.dataSetCheck(2), CheckState::Unticked);

        // Ticks while Next is under way: each proves the window still
        // handles its events. Once the strip counts the wait (or after ten
        // seconds at the most), Cancel is pressed.
        int ticks = 0;
        QString captionDuringStall;
        QString countDuringStall;
        bool cancelShown = false;
        bool cancelled = false;
        QTimer ticker;
        ticker.setInterval(100);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            ++ticks;
            const QString caption = window.progress()->caption();
            if (caption.startsWith(QStringLiteral("Downloading")))
                captionDuringStall = caption;
            if (caption.startsWith(QStringLiteral("Waiting for the server")))
                countDuringStall = caption;
            if (!cancelled && ticks >= 15 && (!countDuringStall.isEmpty() || ticks == 100)) {
                cancelled = true;
                cancelShown = window.btnCancel()->isVisible() && window.btnCancel()->isEnabled();
                QTest::mouseClick(window.btnCancel(), Qt::LeftButton);
            }
        });
        ModalAnswerer answerer; // any message would count as unexpected: a cancel needs none
        ticker.start();
        QTest::mouseClick(window.btnOpen(), Qt::LeftButton);
        ticker.stop();

        QVERIFY2(ticks >= 15, "the window stopped handling events during the transfer");
        QVERIFY(cancelShown);
        QVERIFY2(captionDuringStall.contains(QStringLiteral("appt.bak")), qPrintable(captionDuringStall));
        QVERIFY2(
            countDuringStall.startsWith(QStringLiteral("Waiting for the server ... ")), qPrintable(countDuringStall));
        QCOMPARE(window.progress()->caption(), QString());
        QVERIFY(!app.wizard.ended());
        QCOMPARE(window.pages()->currentWidget(), window.selectionPage());
        QVERIFY(!window.btnCancel()->isVisible());
        QCOMPARE(hashOf(backup), servedBefore);
        QCOMPARE(hashOf(QDir(primary).filePath(QStringLiteral("~appt.isd"))), primaryBefore);
        QCOMPARE(QDir(app.wizard.tempPath()).entryList(QDir::Files), QStringList());
        QVERIFY(!server.commandLog().contains(QStringLiteral("STOR")));
        QCOMPARE(answerer.unexpected(), 0);
        // The box stays ticked: Next can simply be pressed again.
        QCOMPARE(window.DataType(1)->state(), CheckState::Ticked);
        QVERIFY(window.btnOpen()->isEnabled());
    }
};

QTEST_MAIN(RemoteWizardTest)
#include "tst_RemoteWizard.moc"
