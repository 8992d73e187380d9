#include "UiTestSupport.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

// The wizard started where no window can be shown: one line on stderr and
// exit status 2, whether DISPLAY is unset or names a display that is gone.
class DisplayLineTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<corvane::uitest::IsolatedFolder> folder_;

    // A display number no X server listens on.
    static QString goneDisplay()
    {
        for (int number = 97; number < 200; ++number)
            if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))
                && !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                return QStringLiteral(":%1").arg(number);
        return QStringLiteral(":199");
    }

private slots:
    void init() { folder_ = std::make_unique<corvane::uitest::IsolatedFolder>(); }
    void cleanup() { folder_.reset(); }

    void noDisplayAndAGoneDisplayGiveOneLineAndStatusTwo_data()
    {
        QTest::addColumn<QString>("display");
        QTest::newRow("DISPLAY unset") << QString();
        QTest::newRow("DISPLAY of a closed session") << goneDisplay();
    }

    void noDisplayAndAGoneDisplayGiveOneLineAndStatusTwo()
    {
        QFETCH(QString, display);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
            environment.remove(QString::fromLatin1(name));
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        QProcess wizard;
        wizard.setProcessEnvironment(environment);
        wizard.setWorkingDirectory(folder_->root());
        wizard.start(QStringLiteral(CORVANE_BINARY_DIR "/apps/corvane/corvane"), {});
        QVERIFY(wizard.waitForFinished(60000));
        QCOMPARE(wizard.exitStatus(), QProcess::NormalExit);
        QCOMPARE(wizard.exitCode(), 2);
        QCOMPARE(QString::fromLocal8Bit(wizard.readAllStandardError()),
            QStringLiteral("corvane: no display to show the wizard on; use corvane-cli to synchronise from a "
                           "terminal\n"));
        QVERIFY(wizard.readAllStandardOutput().isEmpty());
    }
};

QTEST_GUILESS_MAIN(DisplayLineTest)
#include "tst_DisplayLine.moc"
