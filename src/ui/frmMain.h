#pragma once

#include "app/Wizard.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTableView;

namespace corvane {

class DataSetCheckBox;
class DetailsGridModel;
class DetailsGridView;
class RecordComparisonPane;
class DirectionMenu;
class HelpWindow;
class HoverButton;
class ProgressStrip;
class SummaryGridModel;
class WidgetUserInterface;

// The main window: the two-page wizard over the core's Wizard. It shows the
// wizard's state (folder boxes, data-set boxes, which page and which button
// is on top, the grids) and forwards every action of the person to it; it
// holds no sync logic of its own. Laid out in twips as designed, opening at
// the designed size (or the size it had last), with the progress strip
// docked along the bottom; a larger window gives the room to the grids and
// the folder boxes.
//
// Every way out (Exit, the close box, Finish, "Access Denied", the end of
// the unattended pass) ends in the wizard's unload, which saves the settings;
// the window keeps the wizard's window position current as it moves, so the
// position saved is right whichever way the program ends.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    frmMain(Wizard& wizard, WidgetUserInterface& ui, QWidget* parent = nullptr);
    ~frmMain() override;

    // The start-up: the wizard's own steps (settings or the .sync file of
    // the command line), then the window is shown and painted, and with
    // AUTORUN the unattended pass runs; the window closes when it has ended.
    void startUp(const QStringList& arguments);

    // The FTP information dialog, shown modally over the window by the "Ftp"
    // button. Until one is set the button only tidies the folder boxes.
    void setFtpDialog(std::function<void(QWidget* owner)> dialog) { ftpDialog_ = std::move(dialog); }

    // The controls, named as designed, for tests and screenshots.
    QLineEdit* txtSource() const { return txtSource_; }
    QLineEdit* txtDest() const { return txtDest_; }
    DataSetCheckBox* DataType(int row) const { return dataType_.at(static_cast<std::size_t>(row - 1)); }
    HoverButton* HoverButton1(int element) const { return browse_.at(static_cast<std::size_t>(element)); }
    HoverButton* btnOpen() const { return btnOpen_; }
    HoverButton* btnHelp() const { return btnHelp_; }
    HoverButton* btnAnalyze() const { return btnAnalyze_; }
    HoverButton* btnSync() const { return btnSync_; }
    HoverButton* btnFinished() const { return btnFinished_; }
    HoverButton* btnReset() const { return btnReset_; }
    // Beside Synchronize: how many conflicts nobody decided yet.
    QLabel* lblUndecided() const { return undecided_; }
    QPushButton* iTab(int element) const { return tabs_.at(static_cast<std::size_t>(element)); }
    QCheckBox* CheckDelete() const { return checkDelete_; }
    QPlainTextEdit* tooltip() const { return tooltip_; }
    QTableView* Summary() const { return summary_; }
    DetailsGridView* Grid() const { return grid_; }
    RecordComparisonPane* comparisonPane() const { return comparison_; }
    QComboBox* cboFilter() const { return filter_; }
    // "Next conflict": to the next undecided conflict in the grid (also F8).
    QPushButton* btnNextConflict() const { return nextConflict_; }
    // The Details tab: the grid on top; a pane added here goes under it.
    QSplitter* detailsSplitter() const { return detailsSplitter_; }
    DirectionMenu* mShift() const { return mShift_; }
    ProgressStrip* progress() const { return progress_; }
    QPushButton* btnCancel() const { return cancel_; }
    QStackedWidget* pages() const { return pages_; }
    QWidget* selectionPage() const { return selectionPage_; }
    QWidget* resultsPage() const { return resultsPage_; }
    std::array<QLabel*, 2> Label1() const { return title_; }
    QAction* mOpen() const { return mOpen_; }
    QAction* mSaveAs() const { return mSaveAs_; }
    QAction* mUndoLast() const { return mUndoLast_; }
    QAction* mExit() const { return mExit_; }
    QAction* mEncrypt() const { return mEncrypt_; }
    QAction* mKeepPassword() const { return mKeepPassword_; }
    QAction* mHelpFile() const { return mHelpFile_; }
    QAction* mAbout() const { return mAbout_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildSelectionPage();
    void buildResultsPage();
    void buildDetailsPage();
    void buildMenus();
    void buildDataSetBoxes();
    void setTabOrders();
    void showTitleColours();
    // The button that carries the wizard on: Next, or the one of Analyze,
    // Synchronize and Finish on top.
    HoverButton* buttonOnTop() const;
    void focusButtonOnTop();

    // Runs one step of the wizard with the window's input shut out (a step
    // may process events midway), then shows the wizard's new state and
    // closes the window when the wizard has ended.
    void runStep(const std::function<void()>& step, bool rowsChanged);
    void waitUntilShown();
    // Moves the window so that its whole frame is on a screen.
    void placeOnAScreen(const QPoint& frameTopLeft);
    // The size for the page on view: the selection page as designed, the
    // results page as the person last sized it or, until then, as large as
    // the available desktop of the window's screen.
    void fitToPage();
    QSize openingResultsSize() const;
    // The Details grid's share of its splitter: ten rows at least where the
    // page has them, until the person moves the splitter.
    void shareDetailsSplitter();
    bool stepRunning() const { return stepDepth_ > 0; }
    // Everything the wizard decides, as the window shows it.
    void showWizardState(bool rowsChanged);
    void showFolderTexts();
    // A decision in the grid or the pane: the row, the count beside
    // Synchronize and the Summary's count follow.
    void showDecision(int detailsRow);
    void showUndecidedCount();
    // Each choice of the Details filter with the number of rows it shows.
    void showFilterCounts();
    void showDestMask();
    void closeIfEnded();
    void rememberPosition();

    void onBrowse(int element);
    void onHelp();
    void onAbout();
    void onOpen();
    void onSaveAs();
    void onUndoLast();
    void onEncrypt();
    void onTab(int element);
    void showTab(int element);
    void onDirectionMenu(int row, const QPoint& globalPosition);
    void onGridPointer(int row, int column);
    void onNextConflict();
    void showSmartDeleteTip(int pointerX);
    void hideSmartDeleteTip();

    Wizard& wizard_;
    WidgetUserInterface& ui_;

    QStackedWidget* pages_ = nullptr;
    QWidget* selectionPage_ = nullptr;
    QWidget* resultsPage_ = nullptr;
    ProgressStrip* progress_ = nullptr;
    std::array<QLabel*, 2> title_ {};
    QLineEdit* txtSource_ = nullptr;
    QLineEdit* txtDest_ = nullptr;
    std::array<HoverButton*, 3> browse_ {};
    QWidget* dataFrame_ = nullptr;
    QCheckBox* dataTypeTemplate_ = nullptr;
    std::array<DataSetCheckBox*, 3> dataType_ {};
    HoverButton* btnHelp_ = nullptr;
    HoverButton* btnOpen_ = nullptr;

    std::array<QPushButton*, 2> tabs_ {};
    QButtonGroup* tabGroup_ = nullptr;
    QCheckBox* checkDelete_ = nullptr;
    QPlainTextEdit* tooltip_ = nullptr;
    QStackedWidget* grids_ = nullptr;
    QTableView* summary_ = nullptr;
    QWidget* detailsPage_ = nullptr;
    QComboBox* filter_ = nullptr;
    QPushButton* nextConflict_ = nullptr;
    QSplitter* detailsSplitter_ = nullptr;
    RecordComparisonPane* comparison_ = nullptr; // the selected Details record field by field
    DetailsGridView* grid_ = nullptr;
    SummaryGridModel* summaryModel_ = nullptr;
    DetailsGridModel* detailsModel_ = nullptr;
    DirectionMenu* mShift_ = nullptr;
    HoverButton* btnAnalyze_ = nullptr;
    HoverButton* btnSync_ = nullptr;
    HoverButton* btnFinished_ = nullptr;
    HoverButton* btnReset_ = nullptr;
    QLabel* undecided_ = nullptr;

    QAction* mOpen_ = nullptr;
    QAction* mSaveAs_ = nullptr;
    QAction* mUndoLast_ = nullptr;
    QAction* mExit_ = nullptr;
    QAction* mEncrypt_ = nullptr;
    QAction* mKeepPassword_ = nullptr;
    QAction* mHelpFile_ = nullptr;
    QAction* mAbout_ = nullptr;

    std::function<void(QWidget*)> ftpDialog_;
    QPointer<HelpWindow> help_;
    QPushButton* cancel_ = nullptr;
    int stepDepth_ = 0;
    bool closeAfterStep_ = false;
    bool positionRestored_ = false;
    // The results page's size as the person last made it; empty until then.
    QSize resultsSize_;
    bool sizingByProgram_ = false;
    bool splitterMovedByPerson_ = false;
    QWidget* shownPage_ = nullptr;
    bool showingFolderTexts_ = false;
    // The record cell the status strip last described (grid row, column).
    std::pair<int, int> lastShownCell_ { 0, 0 };
};

} // namespace corvane
