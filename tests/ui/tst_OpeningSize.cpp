// The results page at the size it opens on a 1366x768 desktop, drawn at
// scale 1 and (run again with QT_SCALE_FACTOR=2) at scale 2: room to decide
// without resizing, every caption whole or ended in an ellipsis with a
// tooltip, every button's caption inside it; the selection page as designed.
#include "UiTestSupport.h"
#include "WizardHarness.h"

#include "ui/DetailsGridModel.h"
#include "ui/DetailsGridView.h"
#include "ui/HoverButton.h"
#include "ui/ProgressStrip.h"
#include "ui/RecordComparisonPane.h"
#include "ui/Twips.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace corvane;
using corvane::uitest::ModalAnswerer;

namespace {

constexpr int ScreenWidth = 1366; // device pixels
constexpr int ScreenHeight = 768;

// Appointments 1001 to 1030 moved by a day in the primary since they were
// copied, each with a short text of its own: thirty rows to decide about.
void makeChangedAppointments(const QString& primary, const QString& secondary)
{
    std::vector<uitest::TestRecord> before;
    std::vector<uitest::TestRecord> after;
    for (int i = 0; i < 30; ++i) {
        const std::string key = std::to_string(1001 + i);
        const std::string text = "Dinner with Anna " + std::to_string(i + 1);
        before.push_back({ key, "46000.5", { { 1, "2026-12-17" }, { 7, text } } });
        after.push_back({ key, "46001.5", { { 1, "2026-12-18" }, { 7, text } } });
    }
    uitest::makeDatabase(primary, DataSetKind::Appointments, after);
    uitest::makeDatabase(secondary, DataSetKind::Appointments, before);
    for (const QString& folder : { primary, secondary }) {
        uitest::makeDatabase(folder, DataSetKind::ToDoItems, {});
        uitest::makeDatabase(folder, DataSetKind::TelephoneBook, {});
    }
}

// A text shown in a widget of width room: whole, or ended in "…" with the
// whole text as tooltip.
bool wholeOrElided(const QFontMetrics& metrics, const QString& text, int room, const QString& tooltip)
{
    return metrics.horizontalAdvance(text) <= room || tooltip == text;
}

} // namespace

class OpeningSizeTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<uitest::IsolatedFolder> folder_;
    std::unique_ptr<uitest::WizardHarness> app_;
    QString primary_;
    QString secondary_;

    // Started on the folders, Next and Analyze pressed by Enter.
    void openResults()
    {
        ModalAnswerer nothingAsked;
        frmMain& window = app_->window;
        window.startUp({});
        QTest::keyClicks(window.txtSource(), primary_);
        QTest::keyClicks(window.txtDest(), secondary_);
        QCOMPARE(window.size(), window.minimumSize());
        QTest::keyClick(window.txtSource(), Qt::Key_Return); // Next
        QCOMPARE(window.pages()->currentWidget(), window.resultsPage());
        QTest::keyClick(window.btnAnalyze(), Qt::Key_Return); // Analyze
        QVERIFY(window.btnSync()->isVisible());
        QTest::mouseClick(window.iTab(1), Qt::LeftButton);
        QApplication::processEvents();
        QCOMPARE(nothingAsked.unexpected(), 0);
    }

private slots:
    void init()
    {
        folder_ = std::make_unique<uitest::IsolatedFolder>();
        primary_ = folder_->makeDir(QStringLiteral("primary"));
        secondary_ = folder_->makeDir(QStringLiteral("secondary"));
        makeChangedAppointments(primary_, secondary_);
        app_ = std::make_unique<uitest::WizardHarness>();
    }

    void cleanup()
    {
        app_.reset();
        folder_.reset();
    }

    void theResultsPageOpensLargeEnoughToDecide()
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        QCOMPARE(screen->geometry().size() * screen->devicePixelRatio(), QSize(ScreenWidth, ScreenHeight));
        openResults();
        frmMain& window = app_->window;
        const QRect available = screen->availableGeometry();
        // Grown to the desktop, wholly on it.
        QVERIFY2(window.width() >= available.width() * 9 / 10 && window.height() >= available.height() * 8 / 10,
            qPrintable(QStringLiteral("%1x%2").arg(window.width()).arg(window.height())));
        QVERIFY(available.contains(window.geometry()));

        // Ten whole record rows at least.
        DetailsGridView* grid = window.Grid();
        const int rowHeight = grid->rowHeight(0);
        QVERIFY2(grid->viewport()->height() / rowHeight >= 10,
            qPrintable(QStringLiteral("%1 rows of %2").arg(grid->viewport()->height() / rowHeight).arg(rowHeight)));

        // The content columns hold the records' texts; every caption is
        // whole or elided with a tooltip.
        const QFontMetrics metrics(grid->font());
        const int padding = 2 * grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 2;
        for (int column : { DetailsGridModel::PrimaryContentColumn, DetailsGridModel::SecondaryContentColumn }) {
            for (int row = 0; row < 10; ++row) {
                const QString text = grid->model()->index(row, column).data().toString();
                QVERIFY2(metrics.horizontalAdvance(text) + padding <= grid->columnWidth(column),
                    qPrintable(QStringLiteral("\"%1\" in %2 px").arg(text).arg(grid->columnWidth(column))));
            }
        }
        QHeaderView* header = grid->horizontalHeader();
        QCOMPARE(header->textElideMode(), Qt::ElideRight);
        for (int row = 0; row < 10; ++row)
            for (int column : { 0, 2 }) {
                const QModelIndex key = grid->model()->index(row, column);
                QVERIFY(wholeOrElided(metrics, key.data().toString(), grid->columnWidth(column) - padding,
                    key.data(Qt::ToolTipRole).toString()));
            }
        QFont bold = header->font();
        bold.setBold(true);
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            const QString caption = grid->model()->headerData(column, Qt::Horizontal).toString();
            const QString tip = grid->model()->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString();
            QVERIFY2(
                wholeOrElided(QFontMetrics(bold), caption, header->sectionSize(column) - 8, tip), qPrintable(caption));
        }

        // Every button's caption inside its button, every button inside the window.
        for (auto* button : window.findChildren<HoverButton*>()) {
            if (!button->isVisible())
                continue;
            const QString shown = button->caption().remove(QLatin1Char('&'));
            QVERIFY2(button->fontMetrics().horizontalAdvance(shown) <= button->width() - 20 - 2, qPrintable(shown));
            QVERIFY(window.rect().contains(QRect(button->mapTo(&window, QPoint(0, 0)), button->size())));
        }
        for (auto* button : window.comparisonPane()->findChildren<QPushButton*>()) {
            const QString shown = button->text().remove(QLatin1Char('&'));
            QVERIFY2(button->fontMetrics().horizontalAdvance(shown) + 8 <= button->width(), qPrintable(shown));
        }
        for (auto* label : window.resultsPage()->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->wordWrap() || label->text().isEmpty())
                continue;
            const QString shown = label->text().remove(QLatin1Char('&'));
            QVERIFY2(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width(), qPrintable(shown));
        }
        // A status line longer than the strip ends in an ellipsis, with the whole as its tooltip.
        const QString longStatus = QString(QStringLiteral("word ")).repeated(200);
        window.progress()->printStatus(longStatus);
        QCOMPARE(window.progress()->toolTip(), longStatus);

        // Back to the selection page: as designed again.
        QTest::mouseClick(window.btnReset(), Qt::LeftButton);
        QCOMPARE(window.pages()->currentWidget(), window.selectionPage());
        QCOMPARE(window.size(), window.minimumSize());
    }

    // Once the person has sized the results page, it opens so: in this run
    // and the next.
    void aSizeThePersonGivesTheResultsIsKept()
    {
        openResults();
        const QSize chosen = app_->window.minimumSize() + QSize(60, 40);
        app_->window.resize(chosen);
        QTest::mouseClick(app_->window.btnReset(), Qt::LeftButton);
        QCOMPARE(app_->window.size(), app_->window.minimumSize());
        QTest::mouseClick(app_->window.btnOpen(), Qt::LeftButton);
        QCOMPARE(app_->window.size(), chosen);
        app_->window.close();

        app_.reset();
        app_ = std::make_unique<uitest::WizardHarness>();
        app_->window.startUp({});
        QCOMPARE(app_->window.size(), app_->window.minimumSize());
        QTest::mouseClick(app_->window.btnOpen(), Qt::LeftButton);
        QCOMPARE(app_->window.pages()->currentWidget(), app_->window.resultsPage());
        QCOMPARE(app_->window.size(), chosen);
    }
};

int main(int argc, char** argv)
{
    // A desktop of 1366x768 device pixels, as the offscreen platform's
    // screen; QT_SCALE_FACTOR (set by the second run) draws it at 2.
    QTemporaryDir config;
    const QString file = config.filePath(QStringLiteral("screen.json"));
    QFile json(file);
    if (!json.open(QIODevice::WriteOnly))
        return 1;
    json.write(QStringLiteral(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": %1, "height": %2, )"
                              R"("logicalDpi": 96, "logicalBaseDpi": 96}]})")
                   .arg(ScreenWidth)
                   .arg(ScreenHeight)
                   .toUtf8());
    json.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(file));
    QApplication app(argc, argv);
    OpeningSizeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_OpeningSize.moc"
