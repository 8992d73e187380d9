#include "ui/frmMain.h"

#include "ui/Anchors.h"
#include "ui/DataSetCheckBox.h"
#include "ui/DesignFont.h"
#include "ui/DetailsGridModel.h"
#include "ui/DetailsGridView.h"
#include "ui/DirectionMenu.h"
#include "ui/DisabledText.h"
#include "ui/FolderBrowser.h"
#include "ui/HelpWindow.h"
#include "ui/HoverButton.h"
#include "ui/Icons.h"
#include "ui/MaskCharacterStyle.h"
#include "ui/ProgressStrip.h"
#include "ui/ReadableColour.h"
#include "ui/RecordComparisonPane.h"
#include "ui/ScreenPlacement.h"
#include "ui/SelectionColours.h"
#include "ui/SummaryGridModel.h"
#include "ui/Twips.h"
#include "ui/WidgetUserInterface.h"
#include "ui/clsCommonDialog.h"
#include "ui/frmAbout.h"
#include "ui/frmUndo.h"

#include "app/WizardMessages.h"
#include "settings/SyncJobFolder.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <QtMath>

namespace corvane {

namespace {

// Page size and strip height, in twips.
constexpr int PageWidth = 7335;
constexpr int PageHeight = 4215;

const QColor TitleBlue(58, 110, 165);
const QString CancellingText = QStringLiteral("Cancelling...");
const QString SyncFilter = QStringLiteral("Sync Settings (*.sync)|*.sync");
// One paragraph: the box wraps it to its width at any font size or scale.
const QString SmartDeleteTip = QStringLiteral("If a record was deleted from one database AFTER the "
                                              "Last-Sync-Date, then it should also be deleted from the "
                                              "other database.");

HoverButton* hoverButton(const QString& caption, const QIcon& picture, const QRect& geometry, QWidget* parent)
{
    auto* button = new HoverButton(caption, picture, parent);
    button->setGeometry(geometry);
    return button;
}

QGroupBox* frame(const QString& caption, const QRect& geometry, QWidget* parent)
{
    auto* box = new QGroupBox(caption, parent);
    box->setGeometry(geometry);
    return box;
}

// A folder box in the palette's own colours (white on a light desktop).
QLineEdit* textBox(const QRect& geometry, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setGeometry(geometry);
    return box;
}

// The title in blue over a shadow a little right and down: a darker blue on
// a light window face, a lighter one on a dark face, the shadow a shade of
// the face itself, so neither glares nor vanishes.
bool darkFace(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}
QColor titleColour(const QPalette& palette)
{
    return readableOn(darkFace(palette) ? QColor(128, 176, 232) : TitleBlue, { palette.color(QPalette::Window) });
}
QColor titleShadowColour(const QPalette& palette)
{
    const QColor face = palette.color(QPalette::Window);
    return darkFace(palette) ? face.darker(180) : face.lighter(140);
}

// The Details filter's choices and the kind of row each shows (none: all).
const std::array<std::pair<const char*, DetailsGridView::Filter>, 5> FilterChoices { {
    { "All records", DetailsGridView::Filter::All },
    { "Conflicts", DetailsGridView::Filter::Conflicts },
    { "Deletions", DetailsGridView::Filter::Deletions },
    { "New records", DetailsGridView::Filter::New },
    { "Changed records", DetailsGridView::Filter::Changed },
} };

// The screens' available areas, the primary screen's first.
QList<QRect> screenAreas()
{
    QList<QRect> areas;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        areas.append(primary->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas.append(screen->availableGeometry());
    return areas;
}

} // namespace

frmMain::frmMain(Wizard& wizard, WidgetUserInterface& ui, QWidget* parent)
    : QMainWindow(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
    , wizard_(wizard)
    , ui_(ui)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowIcon(Icons::application());

    auto* central = new QWidget(this);
    central->setFont(designFont(font()));
    central->setMouseTracking(true);
    central->installEventFilter(this);
    pages_ = new QStackedWidget(central);
    // As designed at the least; a larger window gives the grids the room.
    pages_->setMinimumSize(twipsToPixels(PageWidth), twipsToPixels(PageHeight));
    progress_ = new ProgressStrip(central);
    progress_->setObjectName(QStringLiteral("progress"));
    // Cancel sits at the right end of the strip while a step runs.
    cancel_ = new QPushButton(QStringLiteral("Cancel"), central);
    cancel_->setObjectName(QStringLiteral("btnCancel"));
    cancel_->setAccessibleName(QStringLiteral("Cancel the step under way"));
    cancel_->setShortcut(QKeySequence(Qt::Key_Escape));
    cancel_->setFocusPolicy(Qt::TabFocus);
    cancel_->hide();
    connect(cancel_, &QPushButton::clicked, this, [this] {
        ui_.requestCancel();
        progress_->printStatus(CancellingText);
    });
    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    strip->addWidget(progress_, 1);
    strip->addWidget(cancel_);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pages_);
    layout->addLayout(strip);
    setCentralWidget(central);

    buildSelectionPage();
    buildResultsPage();
    buildMenus();
    ui_.attach(this, progress_);

    setWindowTitle(wizard_.windowCaption());
    setMinimumSize(sizeHint());
    resize(sizeHint());
}

frmMain::~frmMain()
{
    ui_.attach(nullptr, nullptr);
    // The grids ask their models for rows while they go, and the models ask
    // this window's wizard: they go first, while this is still whole.
    delete takeCentralWidget();
}

void frmMain::buildSelectionPage()
{
    selectionPage_ = new QWidget(pages_);
    selectionPage_->setObjectName(QStringLiteral("selectionPage"));
    selectionPage_->setMouseTracking(true);
    selectionPage_->installEventFilter(this);
    pages_->addWidget(selectionPage_);
    QWidget* page = selectionPage_;

    // The title in blue over a white copy of itself, a little right and down.
    const QFont titleFont = designFont(page->font(), 9.75, true);
    const QRect titleBox = twipsRect(3360, 240, 3255, 495);
    for (std::size_t i = 0; i < title_.size(); ++i) {
        title_[i] = new QLabel(QStringLiteral("Intelligent Synchronization of Almanor databases"), page);
        title_[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
        title_[i]->setFont(titleFont);
        title_[i]->setWordWrap(true);
        title_[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    showTitleColours();
    title_[1]->setAccessibleName(QString());
    title_[1]->setAttribute(Qt::WA_TransparentForMouseEvents);
    title_[0]->setGeometry(titleBox);
    title_[1]->setGeometry(titleBox.translated(qMax(1, twipsToPixels(20)), qMax(1, twipsToPixels(10))));
    title_[0]->raise();

    const QRect logoBox = twipsRect(0, 120, 1650, 600);
    auto* logo = new QLabel(page);
    logo->setGeometry(logoBox);
    logo->setPixmap(Icons::logo(logoBox.size()));
    const QRect smallBox = twipsRect(6720, 240, 240, 240);
    auto* small = new QLabel(page);
    small->setGeometry(smallBox);
    small->setPixmap(Icons::application().pixmap(smallBox.size()));

    QGroupBox* primary
        = frame(QStringLiteral("Primary Folder containing data files (.isd)"), twipsRect(120, 840, 7095, 855), page);
    txtSource_ = textBox(twipsRect(120, 360, 5415, 375), primary);
    txtSource_->setObjectName(QStringLiteral("txtSource"));
    txtSource_->setAccessibleName(QStringLiteral("Primary Folder"));
    browse_[0] = hoverButton(QStringLiteral("B&rowse"), Icons::folder(), twipsRect(5760, 360, 1095, 375), primary);

    QGroupBox* secondary
        = frame(QStringLiteral("Secondary Folder containing either data files (.isd) or backup files (.bak)"),
            twipsRect(120, 1800, 7095, 855), page);
    txtDest_ = textBox(twipsRect(120, 360, 4815, 375), secondary);
    txtDest_->setObjectName(QStringLiteral("txtDest"));
    txtDest_->setStyle(new MaskCharacterStyle(QLatin1Char('*'), txtDest_));
    txtDest_->setAccessibleName(QStringLiteral("Secondary Folder"));
    browse_[1] = hoverButton(QStringLiteral("Bro&wse"), Icons::folder(), twipsRect(5040, 360, 975, 375), secondary);
    browse_[2] = hoverButton(QStringLiteral("F&tp"), Icons::ftp(), twipsRect(6120, 360, 855, 375), secondary);
    const std::array<QString, 3> browseNames { QStringLiteral("Browse for the Primary Folder"),
        QStringLiteral("Browse for the Secondary Folder"), QStringLiteral("FTP location for the Secondary Folder") };
    for (std::size_t i = 0; i < browse_.size(); ++i) {
        browse_[i]->setAccessibleName(browseNames[i]);
        browse_[i]->setObjectName(QStringLiteral("HoverButton1_%1").arg(i));
        connect(browse_[i], &HoverButton::Click, this, [this, i] { onBrowse(static_cast<int>(i)); });
    }

    dataFrame_ = frame(QStringLiteral("Select Which Data to Synchronize"), twipsRect(120, 2760, 4455, 1335), page);
    dataTypeTemplate_ = new QCheckBox(QStringLiteral("Dummy"), dataFrame_);
    dataTypeTemplate_->setGeometry(twipsRect(360, 40, 1935, 255));
    dataTypeTemplate_->setChecked(true);
    dataTypeTemplate_->hide();

    btnHelp_ = hoverButton(QStringLiteral("Hel&p"), Icons::help(), twipsRect(4680, 3600, 1215, 495), page);
    btnHelp_->setObjectName(QStringLiteral("btnHelp"));
    btnOpen_ = hoverButton(QStringLiteral("&Next"), Icons::nextArrow(), twipsRect(6000, 3600, 1215, 495), page);
    btnOpen_->setObjectName(QStringLiteral("btnOpen"));

    // Every change the person makes (typing, pasting, undo) goes to the
    // wizard; the window's own refreshes do not come back.
    // A step in progress (which lets events through after each pair it
    // opens) is not disturbed: the boxes show the wizard's state again when
    // it ends.
    connect(txtSource_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!showingFolderTexts_ && !stepRunning())
            wizard_.setSourceText(text);
    });
    connect(txtDest_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (showingFolderTexts_ || stepRunning())
            return;
        wizard_.setDestText(text);
        showDestMask();
    });
    connect(btnHelp_, &HoverButton::Click, this, &frmMain::onHelp);
    connect(btnOpen_, &HoverButton::Click, this, [this] { runStep([this] { wizard_.next(); }, true); });

    // A wider window widens the folder boxes; the buttons keep to the right.
    auto* anchors = new Anchors(page, QSize(twipsToPixels(PageWidth), twipsToPixels(PageHeight)));
    anchors->tie(small, Qt::RightEdge);
    anchors->tie(primary, Qt::LeftEdge | Qt::RightEdge);
    anchors->tie(secondary, Qt::LeftEdge | Qt::RightEdge);
    anchors->tie(btnHelp_, Qt::RightEdge | Qt::BottomEdge);
    anchors->tie(btnOpen_, Qt::RightEdge | Qt::BottomEdge);
    auto* inPrimary = new Anchors(primary, primary->size());
    inPrimary->tie(txtSource_, Qt::LeftEdge | Qt::RightEdge);
    inPrimary->tie(browse_[0], Qt::RightEdge);
    auto* inSecondary = new Anchors(secondary, secondary->size());
    inSecondary->tie(txtDest_, Qt::LeftEdge | Qt::RightEdge);
    inSecondary->tie(browse_[1], Qt::RightEdge);
    inSecondary->tie(browse_[2], Qt::RightEdge);
}

void frmMain::buildResultsPage()
{
    resultsPage_ = new QWidget(pages_);
    resultsPage_->setObjectName(QStringLiteral("resultsPage"));
    resultsPage_->setMouseTracking(true);
    resultsPage_->installEventFilter(this);
    pages_->addWidget(resultsPage_);
    QWidget* page = resultsPage_;

    tabGroup_ = new QButtonGroup(this);
    tabGroup_->setExclusive(true);
    const std::array<QString, 2> tabCaptions { QStringLiteral("&Summary"), QStringLiteral("Sync &Details") };
    const std::array<QRect, 2> tabBoxes { twipsRect(120, 300, 1335, 330), twipsRect(1440, 300, 1335, 330) };
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        tabs_[i] = new QPushButton(tabCaptions[i], page);
        tabs_[i]->setObjectName(QStringLiteral("iTab_%1").arg(i));
        tabs_[i]->setCheckable(true);
        tabs_[i]->setGeometry(tabBoxes[i]);
        tabs_[i]->hide();
        tabGroup_->addButton(tabs_[i], static_cast<int>(i));
    }
    connect(tabGroup_, &QButtonGroup::idClicked, this, &frmMain::onTab);

    checkDelete_ = new QCheckBox(QStringLiteral("&Enable Smart Delete"), page);
    checkDelete_->setObjectName(QStringLiteral("CheckDelete"));
    checkDelete_->setLayoutDirection(Qt::RightToLeft); // the box to the right of the caption
    // Wider to the left than designed, so the caption fits; the box stays at the right edge.
    checkDelete_->setGeometry(twipsRect(4920, 240, 2175, 255));
    checkDelete_->setEnabled(false);
    keepDisabledTextReadable(checkDelete_);
    checkDelete_->setMouseTracking(true);
    checkDelete_->installEventFilter(this);
    connect(checkDelete_, &QCheckBox::clicked, this, [this](bool checked) {
        if (stepRunning())
            checkDelete_->setChecked(wizard_.smartDeleteChecked());
        else
            wizard_.setSmartDeleteChecked(checked);
    });

    grids_ = new QStackedWidget(page);
    grids_->setGeometry(twipsRect(120, 600, 7095, 2895));
    summary_ = new QTableView(grids_);
    summary_->setObjectName(QStringLiteral("Summary"));
    summary_->setAccessibleName(QStringLiteral("Summary"));
    summaryModel_ = new SummaryGridModel([this]() -> const SummaryGrid& { return wizard_.summary(); }, summary_);
    summaryModel_->setFont(summary_->font());
    summary_->setModel(summaryModel_);
    summary_->horizontalHeader()->hide();
    summary_->verticalHeader()->hide();
    summary_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    summary_->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    summary_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    summary_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    summary_->setSelectionMode(QAbstractItemView::NoSelection);
    summary_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    summary_->setFocusPolicy(Qt::NoFocus);
    summary_->setWordWrap(false);
    summary_->setTextElideMode(Qt::ElideMiddle);
    summary_->viewport()->setMouseTracking(true);
    summary_->viewport()->installEventFilter(this);
    grids_->addWidget(summary_);

    buildDetailsPage();
    mShift_ = new DirectionMenu(this);

    tooltip_ = new QPlainTextEdit(SmartDeleteTip, page);
    tooltip_->setObjectName(QStringLiteral("tooltip"));
    tooltip_->setAccessibleName(QStringLiteral("Smart Delete"));
    tooltip_->setReadOnly(true);
    tooltip_->setGeometry(twipsRect(2640, 360, 4005, 750));
    tooltip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tooltip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tooltip_->setFocusPolicy(Qt::NoFocus);
    // Wrapped at word boundaries; the box grows to hold the whole text at
    // whatever font size and scale (showSmartDeleteTip).
    tooltip_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    tooltip_->setWordWrapMode(QTextOption::WordWrap);
    QPalette tipColours = tooltip_->palette();
    tipColours.setColor(QPalette::Base, tipColours.color(QPalette::ToolTipBase));
    tipColours.setColor(QPalette::Text, tipColours.color(QPalette::ToolTipText));
    tooltip_->setPalette(tipColours);
    tooltip_->hide();

    // Analyze, Synchronize and Finish share one place; the wizard says which
    // is on top. It reaches 120 twips further left than Next above it, so
    // that "Synchronize" fits beside its picture.
    const QRect shared = twipsRect(5880, 3600, 1335, 495);
    btnFinished_ = hoverButton(QStringLiteral("F&inish"), Icons::nextArrow(), shared, page);
    btnFinished_->setObjectName(QStringLiteral("btnFinished"));
    btnSync_ = hoverButton(QStringLiteral("S&ynchronize"), Icons::nextArrow(), shared, page);
    btnSync_->setObjectName(QStringLiteral("btnSync"));
    btnAnalyze_ = hoverButton(QStringLiteral("&Analyze"), Icons::nextArrow(), shared, page);
    btnAnalyze_->setObjectName(QStringLiteral("btnAnalyze"));
    btnReset_ = hoverButton(QStringLiteral("&Back"), Icons::backArrow(), twipsRect(4545, 3600, 1215, 495), page);
    btnReset_->setObjectName(QStringLiteral("btnReset"));
    // Left of Back, reaching to it: the conflicts Synchronize would ask about.
    undecided_ = new QLabel(page);
    undecided_->setObjectName(QStringLiteral("lblUndecided"));
    undecided_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    undecided_->setGeometry(twipsRect(120, 3600, 4305, 495));
    undecided_->hide();

    connect(btnAnalyze_, &HoverButton::Click, this, [this] { runStep([this] { wizard_.analyze(); }, true); });
    connect(btnSync_, &HoverButton::Click, this, [this] { runStep([this] { wizard_.synchronize(); }, true); });
    connect(btnFinished_, &HoverButton::Click, this, [this] { runStep([this] { wizard_.finish(); }, false); });
    connect(btnReset_, &HoverButton::Click, this, [this] {
        runStep([this] { wizard_.back(); }, true);
        // The Details rows are gone: the strip describes none of them any more.
        if (pages_->currentWidget() == selectionPage_)
            progress_->printStatus(QString());
    });

    // The grids take the room a larger window gives.
    auto* anchors = new Anchors(page, QSize(twipsToPixels(PageWidth), twipsToPixels(PageHeight)));
    anchors->tie(checkDelete_, Qt::RightEdge);
    anchors->tie(grids_, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    for (QWidget* button : { static_cast<QWidget*>(btnFinished_), static_cast<QWidget*>(btnSync_),
             static_cast<QWidget*>(btnAnalyze_), static_cast<QWidget*>(btnReset_) })
        anchors->tie(button, Qt::RightEdge | Qt::BottomEdge);
    anchors->tie(undecided_, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
}

void frmMain::buildDetailsPage()
{
    // The Details tab: which rows to show above the grid; the grid on top of
    // a splitter, so a pane can go under it.
    detailsPage_ = new QWidget(grids_);
    detailsPage_->setObjectName(QStringLiteral("detailsPage"));
    auto* layout = new QVBoxLayout(detailsPage_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(twipsToPixels(60));

    filter_ = new QComboBox(detailsPage_);
    filter_->setObjectName(QStringLiteral("cboFilter"));
    for (const auto& [name, filter] : FilterChoices)
        filter_->addItem(QString::fromLatin1(name), int(filter));
    filter_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* filterLabel = new QLabel(QStringLiteral("Sho&w:"), detailsPage_);
    filterLabel->setBuddy(filter_);
    auto* filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(0, 0, 0, 0);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(filter_);
    filterRow->addStretch(1);
    nextConflict_ = new QPushButton(QStringLiteral("&Next conflict"), detailsPage_);
    nextConflict_->setObjectName(QStringLiteral("btnNextConflict"));
    nextConflict_->setToolTip(QStringLiteral("F8"));
    nextConflict_->setAutoDefault(false);
    auto* nextKey = new QShortcut(QKeySequence(Qt::Key_F8), this);
    connect(nextKey, &QShortcut::activated, this, &frmMain::onNextConflict);
    connect(nextConflict_, &QPushButton::clicked, this, &frmMain::onNextConflict);
    filterRow->addWidget(nextConflict_);
    layout->addLayout(filterRow);

    detailsSplitter_ = new QSplitter(Qt::Vertical, detailsPage_);
    detailsSplitter_->setObjectName(QStringLiteral("detailsSplitter"));
    detailsSplitter_->setChildrenCollapsible(false);
    grid_ = new DetailsGridView(detailsSplitter_);
    grid_->setAccessibleName(QStringLiteral("Sync Details: the Menu key or Shift+F10 changes a direction"));
    detailsModel_ = new DetailsGridModel([this]() -> const DetailsGrid& { return wizard_.details(); },
        [this](int row, RecordSide side) { return wizard_.differingContent(row, side); }, grid_);
    detailsModel_->setFont(grid_->font());
    grid_->setDetailsModel(detailsModel_);
    showFocusInSelection(grid_);
    grid_->layOutColumns(twipsToPixels(2895) / 9);
    detailsSplitter_->addWidget(grid_);
    comparison_ = new RecordComparisonPane(wizard_, detailsSplitter_);
    showFocusInSelection(comparison_->table());
    detailsSplitter_->addWidget(comparison_);
    detailsSplitter_->setStretchFactor(0, 2); // the grid keeps most of the room as the window grows
    detailsSplitter_->setStretchFactor(1, 1);
    // On a low screen the rows come first; the pane is pulled up from the bottom.
    detailsSplitter_->setCollapsible(1, true);
    detailsSplitter_->installEventFilter(this);
    connect(detailsSplitter_, &QSplitter::splitterMoved, this, [this] { splitterMovedByPerson_ = true; });
    layout->addWidget(detailsSplitter_, 1);
    grids_->addWidget(detailsPage_);

    connect(filter_, &QComboBox::currentIndexChanged, this,
        [this] { grid_->setFilter(DetailsGridView::Filter(filter_->currentData().toInt())); });
    connect(grid_, &DetailsGridView::pointerMoved, this, &frmMain::onGridPointer);
    connect(grid_, &DetailsGridView::directionMenuRequested, this, &frmMain::onDirectionMenu);
    connect(comparison_, &RecordComparisonPane::rowChanged, this, &frmMain::showDecision);
    // The keyboard's row is described in the status strip as the pointer's is.
    connect(grid_, &DetailsGridView::currentDetailsRowChanged, this, [this](int row) {
        comparison_->showRow(row);
        if (row < 1 || stepRunning())
            return;
        lastShownCell_ = { 0, 0 };
        progress_->printStatus(wizard_.recordSummary(row, 0));
    });
}

void frmMain::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    mOpen_ = file->addAction(QStringLiteral("&Open"), this, &frmMain::onOpen);
    mSaveAs_ = file->addAction(QStringLiteral("Save &As"), this, &frmMain::onSaveAs);
    file->addSeparator();
    mUndoLast_ = file->addAction(QStringLiteral("&Undo Last Synchronization..."), this, &frmMain::onUndoLast);
    file->addSeparator();
    mExit_ = file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    mEncrypt_ = options->addAction(QStringLiteral("&Encrypt Ftp Paths"));
    mEncrypt_->setCheckable(true);
    connect(mEncrypt_, &QAction::triggered, this, &frmMain::onEncrypt);
    mKeepPassword_ = options->addAction(QStringLiteral("&Remember Ftp Password"));
    mKeepPassword_->setCheckable(true);
    connect(mKeepPassword_, &QAction::triggered, this, [this](bool checked) {
        // Told at once when there is no keyring to keep it in.
        mKeepPassword_->setChecked(wizard_.setKeepFtpPassword(checked));
    });

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    mHelpFile_ = help->addAction(QStringLiteral("&Index..."), this, &frmMain::onHelp);
    mAbout_ = help->addAction(QStringLiteral("&About"), this, &frmMain::onAbout);

    mOpen_->setObjectName(QStringLiteral("mOpen"));
    mSaveAs_->setObjectName(QStringLiteral("mSaveAs"));
    mUndoLast_->setObjectName(QStringLiteral("mUndoLast"));
    mExit_->setObjectName(QStringLiteral("mExit"));
    mEncrypt_->setObjectName(QStringLiteral("mEncrypt"));
    mKeepPassword_->setObjectName(QStringLiteral("mKeepPassword"));
    mHelpFile_->setObjectName(QStringLiteral("mHelpFile"));
    mAbout_->setObjectName(QStringLiteral("mAbout"));
}

void frmMain::buildDataSetBoxes()
{
    // One box per data set, stacked directly below the hidden template.
    QRect box = dataTypeTemplate_->geometry();
    for (int row = 1; row <= DataSetTable::RowCount; ++row) {
        box.moveTop(box.bottom() + 1);
        auto& slot = dataType_.at(static_cast<std::size_t>(row - 1));
        if (slot == nullptr) {
            slot = new DataSetCheckBox(wizard_.dataSetTable().row(row).Caption, dataFrame_);
            slot->setObjectName(QStringLiteral("DataType_%1").arg(row));
            slot->setGeometry(box);
            slot->show();
            connect(slot, &QCheckBox::clicked, this, [this, row] {
                if (stepRunning())
                    DataType(row)->setState(wizard_.dataSetCheck(row));
                else
                    wizard_.setDataSetCheck(row, DataType(row)->state());
            });
        }
    }
    setTabOrders();
}

void frmMain::setTabOrders()
{
    // Each page from top to bottom, left to right; the data-set boxes are
    // made last but come before Help and Next.
    std::vector<QWidget*> order { txtSource_, browse_[0], txtDest_, browse_[1], browse_[2] };
    for (DataSetCheckBox* box : dataType_)
        if (box != nullptr)
            order.push_back(box);
    QWidget* const comparison = comparison_->table();
    order.insert(order.end(),
        { btnHelp_, btnOpen_, tabs_[0], tabs_[1], checkDelete_, filter_, nextConflict_, grid_, comparison, btnReset_,
            btnAnalyze_, btnSync_, btnFinished_, cancel_ });
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void frmMain::startUp(const QStringList& arguments)
{
    wizard_.startUp(arguments);
    buildDataSetBoxes();
    // The size kept is the results page's; the selection page opens as designed.
    const QSize savedSize(twipsToPixels(wizard_.windowWidth()), twipsToPixels(wizard_.windowHeight()));
    if (savedSize.width() > 0 && savedSize.height() > 0)
        resultsSize_ = savedSize.expandedTo(minimumSize());
    placeOnAScreen(QPoint(twipsToPixels(wizard_.windowLeft()), twipsToPixels(wizard_.windowTop())));
    showWizardState(true);
    show();
    txtSource_->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    // The desktop's frame is known now; the first guess may have been short.
    placeOnAScreen(pos());
    positionRestored_ = true;
    shownPage_ = pages_->currentWidget();
    rememberPosition();
    if (wizard_.autoRunRequested()) {
        waitUntilShown();
        runStep([this] { wizard_.runUnattended(); }, true);
    }
    closeIfEnded();
}

void frmMain::placeOnAScreen(const QPoint& frameTopLeft)
{
    // The whole frame, title bar included, on a screen there is: a position
    // saved on a monitor no longer attached, or near the bottom of a larger
    // one, would leave the window, or its title bar, out of reach.
    const QMargins frame = expectedFrameMargins(windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins(),
        style()->pixelMetric(QStyle::PM_TitleBarHeight),
        qMax(1, style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth)));
    const QRect outer(frameTopLeft, size().grownBy(frame));
    const QPoint placed = placeOnScreens(outer, screenAreas());
    if (placed != pos())
        move(placed);
}

QSize frmMain::openingResultsSize() const
{
    // Room to decide in: the screen's whole available area (less the frame
    // the desktop draws), not more than a reading width and height.
    const QScreen* shown = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (shown == nullptr)
        return minimumSize();
    const QMargins frame = expectedFrameMargins(windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins(),
        style()->pixelMetric(QStyle::PM_TitleBarHeight),
        qMax(1, style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth)));
    const QSize available = shown->availableGeometry().size().shrunkBy(frame);
    const QSize readingLimit(twipsToPixels(PageWidth) * 3, twipsToPixels(PageHeight) * 3);
    return available.boundedTo(readingLimit).expandedTo(minimumSize());
}

void frmMain::fitToPage()
{
    QWidget* const page = pages_->currentWidget();
    if (page == shownPage_)
        return;
    shownPage_ = page;
    if (isMaximized() || isFullScreen())
        return;
    QSize target = minimumSize();
    if (page == resultsPage_)
        target = resultsSize_.isValid() ? resultsSize_ : openingResultsSize();
    sizingByProgram_ = true;
    resize(target);
    sizingByProgram_ = false;
    placeOnAScreen(pos());
}

void frmMain::shareDetailsSplitter()
{
    const int total = detailsSplitter_->height() - detailsSplitter_->handleWidth();
    const int tenRows = grid_->horizontalHeader()->height() + 10 * grid_->verticalHeader()->defaultSectionSize()
        + 2 * grid_->frameWidth() + grid_->horizontalScrollBar()->sizeHint().height();
    const int paneLeast = comparison_->minimumSizeHint().height();
    int gridShare = std::max(total * 2 / 3, tenRows);
    // Too low for both: the grid takes it all, the pane waits below.
    if (total - gridShare < paneLeast)
        gridShare = total;
    detailsSplitter_->setSizes({ gridShare, total - gridShare });
}

void frmMain::waitUntilShown()
{
    // The desktop shows a new window when it is ready; the unattended pass
    // draws its progress on it, so it waits for that (a second at most),
    // taking no input meanwhile.
    QElapsedTimer waited;
    waited.start();
    while (windowHandle() != nullptr && !windowHandle()->isExposed() && waited.elapsed() < 1000) {
        QEventLoop pause;
        QTimer::singleShot(20, &pause, &QEventLoop::quit);
        pause.exec(QEventLoop::ExcludeUserInputEvents);
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void frmMain::runStep(const std::function<void()>& step, bool rowsChanged)
{
    // A step may process events midway (after opening each pair, during a
    // transfer); clicks that arrive then must not start a second step.
    if (stepRunning() || wizard_.ended())
        return;
    hideSmartDeleteTip();
    rememberPosition();
    ui_.clearCancel();
    closeAfterStep_ = false;
    cancel_->show();
    ++stepDepth_;
    step();
    --stepDepth_;
    cancel_->hide();
    // A step that was cancelled has ended: "Cancelling..." is over.
    if (ui_.cancelRequested() && progress_->caption() == CancellingText)
        progress_->printStatus(QString());
    if (wizard_.ended()) {
        closeIfEnded();
        return;
    }
    showWizardState(rowsChanged);
    // A close asked for while the step ran is carried out now.
    if (closeAfterStep_) {
        closeAfterStep_ = false;
        close();
        return;
    }
    focusButtonOnTop();
}

HoverButton* frmMain::buttonOnTop() const
{
    if (pages_->currentWidget() == selectionPage_)
        return btnOpen_;
    for (HoverButton* button : { btnAnalyze_, btnSync_, btnFinished_ })
        if (!button->isHidden())
            return button;
    return nullptr;
}

void frmMain::focusButtonOnTop()
{
    // After each step the keyboard is on the button that carries on, so
    // Space or Enter goes forward and never throws the step's work away.
    HoverButton* next = buttonOnTop();
    if (next != nullptr && next->isEnabled())
        next->setFocus(Qt::OtherFocusReason);
    else if (pages_->currentWidget() == resultsPage_ && grid_->isVisible())
        grid_->setFocus(Qt::OtherFocusReason);
    else if (pages_->currentWidget() == resultsPage_ && tabs_[0]->isVisible())
        tabs_[0]->setFocus(Qt::OtherFocusReason);
}

void frmMain::keyPressEvent(QKeyEvent* event)
{
    // Enter presses the page's default button (Next, or Analyze, Synchronize
    // or Finish), whichever box has the focus, as in a dialog.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !stepRunning()) {
        HoverButton* next = buttonOnTop();
        if (next != nullptr && next->isEnabled() && next->isVisible()) {
            event->accept();
            next->click();
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

void frmMain::showTitleColours()
{
    for (std::size_t i = 0; i < title_.size(); ++i) {
        QPalette colours = title_[i]->palette();
        colours.setColor(QPalette::WindowText, i == 0 ? titleColour(palette()) : titleShadowColour(palette()));
        title_[i]->setPalette(colours);
    }
}

void frmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && title_[0] != nullptr) {
        showTitleColours();
        keepDisabledTextReadable(checkDelete_);
        showFocusInSelection(grid_);
        showFocusInSelection(comparison_->table());
    }
}

void frmMain::showWizardState(bool rowsChanged)
{
    setWindowTitle(wizard_.windowCaption());
    showFolderTexts();
    for (int row = 1; row <= DataSetTable::RowCount; ++row)
        if (DataType(row) != nullptr)
            DataType(row)->setState(wizard_.dataSetCheck(row));
    checkDelete_->setChecked(wizard_.smartDeleteChecked());
    checkDelete_->setEnabled(wizard_.smartDeleteEnabled());
    mEncrypt_->setChecked(wizard_.encryptFtpPaths());
    mKeepPassword_->setChecked(wizard_.keepFtpPassword());

    btnOpen_->setEnabled(wizard_.nextEnabled());
    btnAnalyze_->setEnabled(wizard_.analyzeEnabled());
    btnSync_->setEnabled(wizard_.synchronizeEnabled());
    btnReset_->setEnabled(wizard_.backEnabled());
    const ActionButton onTop = wizard_.actionOnTop();
    btnAnalyze_->setVisible(onTop == ActionButton::Analyze);
    btnSync_->setVisible(onTop == ActionButton::Synchronize);
    btnFinished_->setVisible(onTop == ActionButton::Finish);

    for (QPushButton* tab : tabs_)
        tab->setVisible(wizard_.tabsVisible());
    showTab(wizard_.tab() == ResultTab::Summary ? 0 : 1);

    summaryModel_->refresh();
    showUndecidedCount();
    if (rowsChanged) {
        detailsModel_->refresh();
        showFilterCounts();
        comparison_->showRow(comparison_->shownRow());
    }
    pages_->setCurrentWidget(wizard_.page() == WizardPage::Selection ? selectionPage_ : resultsPage_);
    if (positionRestored_)
        fitToPage();
    // The button Enter presses looks it.
    HoverButton* onTopButton = buttonOnTop();
    for (HoverButton* button : { btnOpen_, btnAnalyze_, btnSync_, btnFinished_ })
        button->setDefaultLook(button == onTopButton);
}

void frmMain::showFolderTexts()
{
    showingFolderTexts_ = true;
    if (txtSource_->text() != wizard_.sourceText())
        txtSource_->setText(wizard_.sourceText());
    if (txtDest_->text() != wizard_.destText())
        txtDest_->setText(wizard_.destText());
    showingFolderTexts_ = false;
    showDestMask();
}

void frmMain::showDestMask()
{
    // The box always holds the full text; while the wizard masks it, every
    // character shows as "*" (and cannot be copied out).
    const bool masked = wizard_.destDisplayText() != wizard_.destText();
    txtDest_->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

void frmMain::closeIfEnded()
{
    if (!wizard_.ended())
        return;
    if (help_)
        help_->close();
    close();
}

void frmMain::rememberPosition()
{
    if (!positionRestored_ || wizard_.ended())
        return;
    wizard_.setWindowPosition(pixelsToTwips(x()), pixelsToTwips(y()));
}

void frmMain::closeEvent(QCloseEvent* event)
{
    if (stepRunning()) {
        // The close box while a step processes events: the step is asked to
        // stop and the window closes as soon as it has ended; never dropped.
        ui_.requestCancel();
        closeAfterStep_ = true;
        progress_->printStatus(QStringLiteral("Closing when the step under way has ended..."));
        event->ignore();
        return;
    }
    if (!wizard_.ended()) {
        rememberPosition();
        wizard_.exit();
    }
    if (help_)
        help_->close();
    event->accept();
}

void frmMain::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    rememberPosition();
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    rememberPosition();
    // The person sized the results page: from now on it opens so. A
    // maximised window keeps the size it had before for next time.
    if (!sizingByProgram_ && positionRestored_ && !wizard_.ended() && pages_->currentWidget() == resultsPage_
        && !isMaximized() && !isFullScreen()) {
        resultsSize_ = size();
        wizard_.setWindowSize(pixelsToTwips(width()), pixelsToTwips(height()));
    }
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == detailsSplitter_ && event->type() == QEvent::Resize && !splitterMovedByPerson_)
        shareDetailsSplitter();
    if (event->type() == QEvent::MouseMove) {
        if (watched == checkDelete_) {
            const auto* move = static_cast<QMouseEvent*>(event);
            if (checkDelete_->isEnabled())
                showSmartDeleteTip(move->position().toPoint().x());
            // A move without a button means nothing to the box itself; kept
            // from its page, which would hide the tip again.
            if (move->buttons() == Qt::NoButton)
                return true;
        } else {
            hideSmartDeleteTip();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::showSmartDeleteTip(int pointerX)
{
    if (tooltip_->isVisible())
        return;
    // As tall as the wrapped text needs at this font and scale.
    const int frame = tooltip_->frameWidth() * 2 + qCeil(tooltip_->document()->documentMargin() * 2);
    const QRect room(0, 0, tooltip_->width() - frame, 100000);
    const int textHeight = tooltip_->fontMetrics().boundingRect(room, Qt::TextWordWrap, SmartDeleteTip).height();
    tooltip_->resize(tooltip_->width(), qMax(tooltip_->height(), textHeight + frame + 2));
    // Its right edge 250 twips left of the pointer; its top stays.
    tooltip_->move(checkDelete_->x() - tooltip_->width() + pointerX - twipsToPixels(250), tooltip_->y());
    tooltip_->show();
    tooltip_->raise();
}

void frmMain::hideSmartDeleteTip()
{
    if (tooltip_->isVisible())
        tooltip_->hide();
}

void frmMain::onBrowse(int element)
{
    if (stepRunning())
        return;
    if (element == 2) {
        if (ftpDialog_)
            ftpDialog_(this);
    } else {
        QLineEdit* box = element == 0 ? txtSource_ : txtDest_;
        const QString folder = BrowseForFolder(this, QStringLiteral("Browse for Almanor Data Folder"),
            element == 0 ? wizard_.sourceText() : wizard_.destText());
        if (!folder.isEmpty()) {
            if (box == txtSource_)
                wizard_.setSourceText(folder);
            else
                wizard_.setDestText(folder);
        }
    }
    // Whatever was chosen (or not), both boxes end with their separator.
    wizard_.setSourceText(AddPathSeparator(wizard_.sourceText()));
    wizard_.setDestText(AddPathSeparator(wizard_.destText()));
    showFolderTexts();
}

void frmMain::onHelp()
{
    if (stepRunning())
        return;
    if (HelpWindow* window = HelpWindow::showContents(this))
        help_ = window;
}

void frmMain::onAbout()
{
    if (stepRunning())
        return;
    frmAbout about(this);
    about.exec();
}

// Shows what undoing the latest synchronisation would do and, once the
// person confirms, does it; the wizard is back on its first page after.
void frmMain::onUndoLast()
{
    if (stepRunning())
        return;
    const UndoPreview preview = wizard_.previewUndoLastSynchronization();
    if (!preview.run) {
        ui_.showMessage(preview.error);
        return;
    }
    frmUndo dialog(this, preview);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const UndoOutcome outcome = wizard_.undoSynchronization(preview.run->number);
    showWizardState(true);
    progress_->printStatus(undoStatusText(outcome));
    ui_.showMessage(undoResultText(outcome));
}

void frmMain::onOpen()
{
    if (stepRunning())
        return;
    clsCommonDialog dialog;
    dialog.Filter = SyncFilter;
    dialog.InitDir = syncJobFolder(wizard_.syncFilePath());
    dialog.DialogTitle = QStringLiteral("Open As...");
    dialog.DefaultExt = QStringLiteral(".sync");
    dialog.CancelError = true;
    dialog.Flags = clsCommonDialog::HideReadOnly;
    dialog.Owner = QApplication::activeWindow() != nullptr ? QApplication::activeWindow() : this;
    dialog.ShowOpen();
    if (dialog.FileName.isEmpty())
        return;
    wizard_.loadSyncFile(dialog.FileName);
    showWizardState(false);
}

void frmMain::onSaveAs()
{
    if (stepRunning())
        return;
    clsCommonDialog dialog;
    dialog.Filter = SyncFilter;
    dialog.InitDir = AddPathSeparator(syncJobFolder(wizard_.syncFilePath()));
    dialog.DialogTitle = QStringLiteral("Save As...");
    dialog.DefaultExt = QStringLiteral(".sync");
    dialog.FileName = QStringLiteral("untitled.sync");
    dialog.CancelError = true;
    dialog.Flags = clsCommonDialog::HideReadOnly | clsCommonDialog::OverwritePrompt;
    dialog.Owner = QApplication::activeWindow() != nullptr ? QApplication::activeWindow() : this;
    dialog.ShowSave();
    if (dialog.FileName.isEmpty())
        return;
    wizard_.saveSyncFile(dialog.FileName);
    showWizardState(false);
}

void frmMain::onEncrypt()
{
    wizard_.setEncryptFtpPaths(!wizard_.encryptFtpPaths());
    mEncrypt_->setChecked(wizard_.encryptFtpPaths());
    showDestMask();
}

void frmMain::onTab(int element)
{
    wizard_.selectTab(element == 0 ? ResultTab::Summary : ResultTab::Details);
    showTab(wizard_.tab() == ResultTab::Summary ? 0 : 1);
}

void frmMain::showTab(int element)
{
    // The tab in front is pressed and its caption bold, so it reads as the
    // one shown rather than as one that cannot be used.
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        const bool shown = static_cast<int>(i) == element;
        tabs_[i]->setChecked(shown);
        QFont font = tabs_[i]->font();
        font.setBold(shown);
        tabs_[i]->setFont(font);
    }
    grids_->setCurrentIndex(element);
}

void frmMain::onDirectionMenu(int row, const QPoint& globalPosition)
{
    if (stepRunning() || row < 1)
        return;
    // Several rows selected: the items every one of them offers, for all of them.
    std::vector<int> rows = grid_->selectedDetailsRows();
    if (std::find(rows.begin(), rows.end(), row) == rows.end())
        rows = { row };
    DirectionChoices offered = wizard_.directionChoices(rows.front());
    for (int other : rows) {
        const DirectionChoices choices = wizard_.directionChoices(other);
        offered.toSecondary = offered.toSecondary && choices.toSecondary;
        offered.toPrimary = offered.toPrimary && choices.toPrimary;
        offered.remove = offered.remove && choices.remove;
        offered.ignore = offered.ignore && choices.ignore;
        offered.merge = offered.merge && choices.merge;
    }
    const std::optional<Direction> chosen = mShift_->choose(offered, globalPosition);
    if (!chosen)
        return;
    for (int chosenRow : rows) {
        wizard_.setDirection(chosenRow, *chosen);
        showDecision(chosenRow);
    }
    comparison_->showRow(row);
}

void frmMain::onNextConflict()
{
    if (stepRunning() || pages_->currentWidget() != resultsPage_ || !wizard_.tabsVisible())
        return;
    const auto undecided = [this](int detailsRow) {
        const std::vector<DetailsRow>& rows = wizard_.details().rows;
        if (detailsRow < 1 || static_cast<std::size_t>(detailsRow) > rows.size())
            return false;
        const DetailsRow& row = rows[static_cast<std::size_t>(detailsRow - 1)];
        return row.conflict != Conflict::None && !row.decided;
    };
    if (wizard_.tab() != ResultTab::Details)
        onTab(1);
    // A filter that hides conflicts would hide the one wanted.
    if (!grid_->goToNext(undecided) && filter_->currentIndex() != 0) {
        filter_->setCurrentIndex(0);
        grid_->goToNext(undecided);
    }
    grid_->setFocus(Qt::ShortcutFocusReason);
}

void frmMain::showDecision(int detailsRow)
{
    detailsModel_->refreshRow(detailsRow);
    summaryModel_->refresh();
    showUndecidedCount();
}

void frmMain::showFilterCounts()
{
    std::array<int, FilterChoices.size()> counts {};
    for (const DetailsRow& row : wizard_.details().rows) {
        const int kind = DetailsGridModel::kindOf(row);
        for (std::size_t i = 0; i < FilterChoices.size(); ++i) {
            const int wanted = DetailsGridView::kindsOf(FilterChoices[i].second);
            if (wanted == -1 || (kind & wanted) != 0)
                ++counts[i];
        }
    }
    for (std::size_t i = 0; i < FilterChoices.size(); ++i)
        filter_->setItemText(static_cast<int>(i),
            QStringLiteral("%1 (%2)").arg(QString::fromLatin1(FilterChoices[i].first)).arg(counts[i]));
}

void frmMain::showUndecidedCount()
{
    const int undecided = wizard_.undecidedConflicts();
    undecided_->setText(undecided > 0 ? WizardMessages::undecidedConflictCount(undecided) : QString());
    undecided_->setVisible(undecided > 0 && !btnSync_->isHidden());
    nextConflict_->setEnabled(undecided > 0);
}

void frmMain::onGridPointer(int row, int column)
{
    hideSmartDeleteTip();
    const std::optional<RecordSide> side = DetailsGridModel::sideOf(column);
    if (!side) {
        progress_->printStatus(QString());
        return;
    }
    // A content column describes the same record as its key column.
    column = *side == RecordSide::Primary ? 0 : 2;
    // One engine read per newly entered cell, not per pointer movement.
    if (std::pair { row, column } == lastShownCell_)
        return;
    lastShownCell_ = { row, column };
    progress_->printStatus(row >= 1 ? wizard_.recordSummary(row, column) : QString());
}

} // namespace corvane
