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
#include "ui/DarkerPalette.h"
#include "ui/DetailsGridModel.h"
#include "ui/DetailsGridView.h"
#include "ui/HelpWindow.h"
#include "ui/HoverButton.h"
#include "ui/Icons.h"
#include "ui/ProgressStrip.h"
#include "ui/ReadableColour.h"
#include "ui/WidgetUserInterface.h"
#include "ui/frmAbout.h"
#include "ui/frmMain.h"
#include "ui/frmPassword.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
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
    // At a scale of 2 the pictures are named name@2x.png.
    const QString scaled = widget->devicePixelRatioF() > 1.5
        ? QString(name).replace(QStringLiteral(".png"), QStringLiteral("@2x.png"))
        : name;
    const QString path = QDir(folder).filePath(scaled);
    const bool saved = widget->grab().save(path);
    std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
    return saved;
}

// The Details row a person reached with the arrow keys: the comparison pane
// and the status line describe it.
void chooseRow(const frmMain& window, int detailsRow)
{
    QTableView* grid = window.Grid();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(detailsRow - 1, 0));
}

// The contrast of the text in a part of a widget as drawn: the commonest
// colour there is taken as the background, the colour furthest from it as
// the text.
double measuredContrast(QWidget* widget, const QRect& part)
{
    const QImage image = widget->grab(part).toImage();
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    if (counts.empty())
        return 0;
    const QRgb background
        = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    double best = 1;
    for (const auto& [colour, count] : counts)
        best = std::max(best, contrastRatio(QColor(colour), QColor(background)));
    return best;
}

void report(const char* palette, const char* what, QWidget* widget, const QRect& part)
{
    std::printf("contrast %-5s %-40s %5.2f:1\n", palette, what, measuredContrast(widget, part));
}

void reportPage(const char* palette, frmMain& window)
{
    QTableView* summary = window.Summary();
    if (summary->isVisible()) {
        for (int row : { int(SummaryGrid::TotalCount), int(SummaryGrid::ToBeDeleted), int(SummaryGrid::Conflicts) })
            for (int column : { 0, 1 })
                report(palette,
                    qPrintable(QStringLiteral("Summary %1 %2")
                                   .arg(summary->model()->index(row, 1).data().toString(),
                                       column == 1 ? QStringLiteral("label") : QStringLiteral("value"))),
                    summary->viewport(), summary->visualRect(summary->model()->index(row, column)));
    }
    if (window.txtSource()->isVisible()) {
        report(palette, "Primary Folder box", window.txtSource(), window.txtSource()->rect());
        report(palette, "title", window.Label1()[0], window.Label1()[0]->rect());
        report(palette, "Next (default button)", window.btnOpen(), window.btnOpen()->rect());
    }
    for (QPushButton* tab : { window.iTab(0), window.iTab(1) })
        if (tab->isVisible())
            report(palette, qPrintable(QStringLiteral("tab ") + tab->text()), tab, tab->rect());
    if (window.Grid()->isVisible()) {
        QTableView* grid = window.Grid();
        report(palette, "Details header", grid->horizontalHeader(), grid->horizontalHeader()->rect());
        report(palette, "Details content cell", grid->viewport(),
            grid->visualRect(grid->model()->index(0, DetailsGridModel::PrimaryContentColumn)));
    }
    // A blank strip has no text to measure.
    if (!window.progress()->caption().isEmpty())
        report(palette, "status strip", window.progress(), window.progress()->rect());
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    const char usage[] = "usage: corvane-screenshots OUTPUT-FOLDER\n";
    // Asked for help, it writes nothing: no demo data, no pictures.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("%sTakes the README's pictures of the wizard's pages, light and dark, "
                    "on demo data of its own.\n",
            usage);
        return 0;
    }
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/corvane-demo-XXXXXX"));
    // Settings and temporary copies of the tour stay in its own folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(work.filePath(QStringLiteral("config"))));
    QDir(work.path()).mkpath(QStringLiteral("tmp"));
    qputenv("TMPDIR", QFile::encodeName(work.filePath(QStringLiteral("tmp"))));

    QApplication app(argc, argv);
    // Fusion, as a person sets it with qt6ct; the light pictures in its own palette.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(QApplication::style()->standardPalette());
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setWindowIcon(Icons::application());
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "%s", usage);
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
    window.startUp({ job });
    settle();
    bool ok = save(&window, output, QStringLiteral("selection-page.png"));
    reportPage("light", window);

    window.btnOpen()->click();
    settle();
    window.btnAnalyze()->click();
    settle();
    ok = save(&window, output, QStringLiteral("results-summary.png")) && ok;
    reportPage("light", window);

    // The Details at the size the results page opens at: the records'
    // contents take the room, and the pane below shows the first record
    // field by field.
    const auto showDetails = [&](const QString& file, const char* scheme) {
        window.iTab(1)->click();
        settle();
        chooseRow(window, 1);
        window.progress()->repaint();
        settle();
        ok = save(&window, output, file) && ok;
        reportPage(scheme, window);
    };
    showDetails(QStringLiteral("results-details.png"), "light");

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
        for (QLabel* label : about.findChildren<QLabel*>())
            if (label->text().startsWith(QLatin1Char('v')) || label->text().startsWith(QStringLiteral("Intelligent")))
                report(QApplication::palette().color(QPalette::Window).lightness() < 128 ? "dark" : "light",
                    qPrintable(QStringLiteral("About: ") + label->text().left(20)), label, label->rect());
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
    QApplication::setPalette(darkerPalette());
    window.iTab(0)->click();
    settle();
    ok = save(&window, output, QStringLiteral("results-summary-dark.png")) && ok;
    reportPage("dark", window);
    showDetails(QStringLiteral("results-details-dark.png"), "dark");
    frmAbout darkAbout(&window);
    QTimer::singleShot(300, &darkAbout, [&] {
        ok = save(&darkAbout, output, QStringLiteral("about-dark.png")) && ok;
        for (QLabel* label : darkAbout.findChildren<QLabel*>())
            if (label->text().startsWith(QLatin1Char('v')) || label->text().startsWith(QStringLiteral("Intelligent")))
                report("dark", qPrintable(QStringLiteral("About: ") + label->text().left(20)), label, label->rect());
        darkAbout.accept();
    });
    darkAbout.exec();
    window.btnReset()->click();
    settle();
    ok = save(&window, output, QStringLiteral("selection-page-dark.png")) && ok;
    reportPage("dark", window);

    window.close();
    return ok ? 0 : 1;
}
