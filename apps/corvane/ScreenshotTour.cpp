// corvane-screenshots: walks the real wizard through a synchronisation of
// made-up data and saves pictures of its pages for the README.
//     corvane-screenshots OUTPUT-FOLDER
// Run it on a display (scripts/screenshots uses a virtual one). It works in
// a throw-away folder of its own: settings, keyring and data of the person
// running it are never touched.

#include "app/Wizard.h"
#include "engine/RecordEngine.h"
#include "settings/IniSettingsStore.h"
#include "settings/PasswordVault.h"
#include "ui/DetailsGridView.h"
#include "ui/HelpWindow.h"
#include "ui/HoverButton.h"
#include "ui/Icons.h"
#include "ui/ProgressStrip.h"
#include "ui/WidgetUserInterface.h"
#include "ui/frmAbout.h"
#include "ui/frmMain.h"
#include "ui/frmPassword.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

using namespace corvane;

// No keyring for the tour: nothing is saved.
class NoVault : public PasswordVault {
public:
    bool available() const override { return false; }
    std::optional<QString> read(const QString&) const override { return std::nullopt; }
    bool write(const QString&, const QString&) override { return false; }
};

struct Record {
    const char* key;
    const char* stamp; // days since 1899-12-30, UTC
    std::vector<std::pair<std::int16_t, const char*>> fields;
};

void makeDatabase(const QString& folder, DataSetKind kind, const std::vector<Record>& records)
{
    RecordEngine engine;
    const std::string path = QDir(folder).filePath(QString::fromUtf8(layoutOf(kind).dataFile)).toStdString();
    engine.VmxCreate(path, kind);
    EngineHandle handle = 0;
    engine.VmxOpen(path, 0, Vmx::OpenReadWrite, handle);
    for (const Record& record : records) {
        RecordData data;
        for (const auto& [number, value] : record.fields)
            RecordEngine::VmxStoreField(data, number, value);
        RecordEngine::VmxStoreField(data, layoutOf(kind).lastModifiedField, record.stamp);
        engine.VmxPut(handle, record.key, data, Vmx::PutAddOrReplace);
    }
    engine.VmxClose(handle);
}

// A primary and a secondary that differ in every way a record can.
void makeDemoData(const QString& primary, const QString& secondary)
{
    const std::vector<Record> shared {
        { "20010305-0900", "45000.25", { { 1, "2023-03-15" }, { 7, "Dentist, Dr. Lind" } } },
        { "20010306-1400", "45000.30", { { 1, "2023-03-16" }, { 7, "Quarterly review" } } },
    };
    std::vector<Record> primaryAppointments = shared;
    primaryAppointments.push_back(
        { "20010307-1000", "45002.50", { { 1, "2023-03-18" }, { 7, "Team meeting (moved to 10:00)" } } });
    primaryAppointments.push_back(
        { "20010310-1830", "45003.10", { { 1, "2023-03-21" }, { 7, "Flight to Oslo, SK 1457" } } });
    std::vector<Record> secondaryAppointments = shared;
    secondaryAppointments.push_back({ "20010307-1000", "45001.75", { { 1, "2023-03-18" }, { 7, "Team meeting" } } });
    secondaryAppointments.push_back({ "20010312-1700", "45003.60", { { 1, "2023-03-23" }, { 7, "Piano lesson" } } });
    makeDatabase(primary, DataSetKind::Appointments, primaryAppointments);
    makeDatabase(secondary, DataSetKind::Appointments, secondaryAppointments);

    makeDatabase(primary, DataSetKind::ToDoItems,
        { { "T-0001", "45000.40", { { 10, "Renew passport" } } },
            { "T-0002", "45002.20", { { 10, "Book hotel in Oslo" } } } });
    makeDatabase(secondary, DataSetKind::ToDoItems, { { "T-0001", "45000.40", { { 10, "Renew passport" } } } });

    const std::vector<Record> phones { { "BERG-ANNA", "45000.10", { { 1, "Anna" }, { 2, "Berg" }, { 6, "Dr." } } },
        { "NYGAARD-OLE", "45000.12", { { 1, "Ole" }, { 2, "Nygaard" } } } };
    makeDatabase(primary, DataSetKind::TelephoneBook, phones);
    std::vector<Record> morePhones = phones;
    morePhones.push_back({ "ZHOU-MEI", "45003.90", { { 1, "Mei" }, { 2, "Zhou" }, { 6, "Ms." } } });
    makeDatabase(secondary, DataSetKind::TelephoneBook, morePhones);
}

bool save(QWidget* widget, const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name);
    const bool saved = widget->grab().save(path);
    std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
    return saved;
}

void hoverCell(const frmMain& window, int detailsRow, int column)
{
    QTableView* grid = window.Grid();
    const QPoint at = grid->visualRect(grid->model()->index(detailsRow - 1, column)).center();
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(grid->viewport()->mapToGlobal(at)), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
}

// A dark desktop theme's colours.
QPalette darkPalette()
{
    QPalette dark;
    const QColor face(53, 53, 53);
    const QColor base(35, 35, 35);
    const QColor text(230, 230, 230);
    dark.setColor(QPalette::Window, face);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, face);
    dark.setColor(QPalette::ToolTipBase, QColor(64, 64, 64));
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, face);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::Light, QColor(90, 90, 90));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(127, 127, 127));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(127, 127, 127));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(127, 127, 127));
    return dark;
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/corvane-demo-XXXXXX"));
    // Settings and temporary copies of the tour stay in its own folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(work.filePath(QStringLiteral("config"))));
    QDir(work.path()).mkpath(QStringLiteral("tmp"));
    qputenv("TMPDIR", QFile::encodeName(work.filePath(QStringLiteral("tmp"))));

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setWindowIcon(Icons::application());
    if (argc < 2) {
        std::fprintf(stderr, "usage: corvane-screenshots OUTPUT-FOLDER\n");
        return 2;
    }
    const QString output = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(output);

    const QString primary = work.filePath(QStringLiteral("Almanor/Data"));
    const QString secondary = work.filePath(QStringLiteral("USB stick/Almanor"));
    QDir().mkpath(primary);
    QDir().mkpath(secondary);
    makeDemoData(primary, secondary);
    const QString job = work.filePath(QStringLiteral("weekly.sync"));
    QFile jobFile(job);
    if (!jobFile.open(QIODevice::WriteOnly))
        return 1;
    jobFile.write(
        QStringLiteral("[Corvane]\nPrimary Folder=%1/\nSecondary Folder=%2/\n").arg(primary, secondary).toUtf8());
    jobFile.close();

    RecordEngine engine;
    IniSettingsStore settings;
    NoVault vault;
    WidgetUserInterface ui;
    Wizard wizard(engine, settings, vault, ui);
    frmMain window(wizard, ui);
    window.startUp(job);
    settle();
    bool ok = save(&window, output, QStringLiteral("selection-page.png"));

    window.btnOpen()->click();
    settle();
    window.btnAnalyze()->click();
    settle();
    ok = save(&window, output, QStringLiteral("results-summary.png")) && ok;

    window.iTab(1)->click();
    settle();
    hoverCell(window, 2, 0);
    window.progress()->repaint();
    settle();
    ok = save(&window, output, QStringLiteral("results-details.png")) && ok;

    // The password prompt as a database with a password asks for it.
    frmPassword prompt(&window);
    QTimer::singleShot(300, &prompt, [&] {
        prompt.Text1()->setText(QStringLiteral("secret"));
        settle();
        ok = save(&prompt, output, QStringLiteral("password-prompt.png")) && ok;
        prompt.close();
    });
    prompt.prompt({ QStringLiteral("Both Primary & Secondary Databases\nAppointments"), QString(), false },
        [](const QString&, bool) { return UserInterface::PasswordVerdict::Accepted; });

    frmAbout about(&window);
    QTimer::singleShot(300, &about, [&] {
        ok = save(&about, output, QStringLiteral("about.png")) && ok;
        about.accept();
    });
    about.exec();

    // A missing help file would be reported in a message that waits for a person.
    if (QFileInfo::exists(HelpWindow::helpFilePath())) {
        if (HelpWindow* help = HelpWindow::showContents(&window)) {
            settle();
            ok = save(help, output, QStringLiteral("help.png")) && ok;
        }
    } else {
        std::fprintf(stderr, "no help file at %s\n", qPrintable(HelpWindow::helpFilePath()));
        ok = false;
    }

    // The same pages on a dark palette: arrows, title and progress bar must
    // read there too.
    QApplication::setPalette(darkPalette());
    window.iTab(0)->click();
    settle();
    ok = save(&window, output, QStringLiteral("results-summary-dark.png")) && ok;
    window.btnReset()->click();
    settle();
    ok = save(&window, output, QStringLiteral("selection-page-dark.png")) && ok;

    window.close();
    return ok ? 0 : 1;
}
