#pragma once

#include "app/RecordComparison.h"
#include "app/StepOutcome.h"
#include "app/WizardStage.h"
#include "database/DataSetTable.h"
#include "sync/ResultGrids.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corvane {

struct CommandLine;
class PasswordVault;
class RecordEngine;
class SettingsStore;
class UserInterface;

// A data-set box: 0 unticked, 1 ticked, 2 greyed (counts as unticked).
enum class CheckState : std::int8_t { Unticked = 0, Ticked = 1, Greyed = 2 };
enum class ResultTab { Summary, Details };

// The wizard: all state of the main window and every step of the flow
// (start-up, Next, Analyze, Synchronize, Back, Finish, the unattended pass,
// .sync files), without any widget. Views show this state and forward the
// person's actions; the wizard talks back only through UserInterface.
// Each Next starts a run (SyncRun), which owns what it opened until Back,
// Finish or the next Next ends it; the stage says where the run stands.
//
// Once ended() is true (Finish, Exit, "Access Denied", an identical
// unattended analysis) the settings have been saved and every database is
// closed; the view closes its window and nothing else may be called.
class Wizard {
public:
    Wizard(RecordEngine& engine, SettingsStore& settings, PasswordVault& vault, UserInterface& ui);
    ~Wizard();
    Wizard(const Wizard&) = delete;
    Wizard& operator=(const Wizard&) = delete;

    // --- start and end ---------------------------------------------------
    // The start-up steps that are not drawing: temporary folder, data-set
    // table, restored settings, the command line (the words after the
    // program's name: a .sync file and/or AUTORUN).
    void startUp(const QStringList& arguments);
    // The command line asked for the unattended pass.
    bool autoRunRequested() const;
    // A settings file could not be read at start-up (a message named it):
    // the pairs' last-sync dates are unknown and cannot be saved.
    bool settingsUnreadable() const;
    // Next, Analyze and (with recommendations) Synchronize, then unload.
    void runUnattended();
    // Close all databases, delete the temporary copies, save the settings.
    void unload();
    bool ended() const;

    // --- selection page --------------------------------------------------
    QString sourceText() const; // txtSource
    void setSourceText(const QString& text);
    QString destText() const; // txtDest, in full (an FTP address with its password)
    void setDestText(const QString& text);
    // FTPS: the one server certificate trusted by its fingerprint
    // ("sha256//...", CertificateFingerprint), whoever signed it; "" for
    // none. Kept with the secondary location in .sync files and settings.
    QString trustedCertificate() const;
    void setTrustedCertificate(const QString& fingerprint);
    // txtDest as the box shows it: masked while it holds an FTP address with
    // a password, and while "Encrypt Ftp Paths" is on for any FTP address.
    QString destDisplayText() const;
    CheckState dataSetCheck(int row) const; // row 1..3
    QString dataSetCaption(int row) const; // "Appointments", row 1..3
    void setDataSetCheck(int row, CheckState state);
    bool smartDeleteChecked() const; // CheckDelete
    void setSmartDeleteChecked(bool checked);
    bool smartDeleteEnabled() const;
    bool encryptFtpPaths() const; // mEncrypt
    void setEncryptFtpPaths(bool on);
    // Whether the secondary FTP address's password is kept in the keyring
    // when the program ends. Only the person turns it on (or it was on when
    // a kept password was restored), so the keyring is never asked at exit
    // otherwise. Turning it on with no keyring to reach says so at once and
    // leaves it off; the answer is the state now in force.
    bool keepFtpPassword() const;
    bool setKeepFtpPassword(bool keep);
    // Window position in twips, restored at start-up and saved at unload.
    int windowLeft() const;
    int windowTop() const;
    void setWindowPosition(int left, int top);
    // Window size in twips, 0 for the designed size; restored and saved
    // with the position.
    int windowWidth() const;
    int windowHeight() const;
    void setWindowSize(int width, int height);

    // --- the flow --------------------------------------------------------
    NextOutcome next();
    AnalyzeOutcome analyze();
    SynchronizeOutcome synchronize();
    void back();
    void finish();
    void exit(); // Exit menu or close box

    // The page and buttons below all follow from one stage value (WizardStage.h).
    WizardPage page() const;
    ActionButton actionOnTop() const;
    bool nextEnabled() const;
    bool analyzeEnabled() const;
    bool synchronizeEnabled() const;
    bool backEnabled() const;
    bool tabsVisible() const;
    ResultTab tab() const;
    void selectTab(ResultTab tab);

    // --- results ---------------------------------------------------------
    const SummaryGrid& summary() const;
    const DetailsGrid& details() const;
    // Pop-up menu of the direction column for Details row (1-based).
    DirectionChoices directionChoices(int detailsRow) const;
    void setDirection(int detailsRow, Direction direction);
    // The one-line summary of the record in a Details cell (row 1-based,
    // column 0 or 2): appointment date and text, to-do text, phone names.
    QString recordSummary(int detailsRow, int column) const;
    // The record of a Details row field by field: both sides, the base
    // version and the merge result where the row can merge.
    RecordComparison compareRecord(int detailsRow) const;
    // Which side's value a field changed differently on both sides takes
    // when the row merges: the row then merges. preferSide sets it for
    // every such field, and the row writes the result: a copy where that
    // is one side's content, a merge otherwise.
    void setFieldChoice(int detailsRow, std::int16_t field, RecordSide side);
    void preferSide(int detailsRow, RecordSide side);
    // Conflict rows nobody decided yet. A direction, a side, a value for
    // every conflicting field or acceptRecommendation decides one; with any
    // left, synchronize() asks first whether the newer side's values win
    // (the default leaves those records as they are on both sides), except
    // in the unattended pass, where they do.
    int undecidedConflicts() const;
    // The row keeps the direction the analysis recommended, as decided.
    void acceptRecommendation(int detailsRow);
    // The content of one side's record of a Details row (date and text,
    // to-do text, title and names); empty where that side lacks it.
    QString recordContent(int detailsRow, RecordSide side) const;
    // What the grid shows of one side's record: for a record on both sides,
    // the fields in which the sides differ, named ("Subject: Review"), the
    // stamp aside; recordContent where it is on one side only or only its
    // stamp differs.
    QString differingContent(int detailsRow, RecordSide side) const;

    // --- .sync files -----------------------------------------------------
    LoadOutcome loadSyncFile(const QString& path);
    SaveOutcome saveSyncFile(const QString& path);
    // "Corvane v2.12.7", then " - " and the .sync file's title once one was loaded or saved.
    QString windowCaption() const;
    // The .sync file last loaded or saved, as given; empty before any.
    QString syncFilePath() const;

    // --- undoing the last synchronisation --------------------------------
    // What undoing the latest journalled synchronisation would do; nothing
    // is changed.
    UndoPreview previewUndoLastSynchronization();
    // Undoes journalled run `run` (from the preview the person confirmed):
    // the databases are closed first (the wizard goes back to its first
    // page), then every database the run changed gets back in one batch
    // what it overwrote or deleted; records changed since are left alone.
    UndoOutcome undoSynchronization(std::int64_t run);

    // --- state shared with the core's steps (read-only for views) --------
    const DataSetTable& dataSetTable() const;
    QString primaryPath() const;
    QString secondaryPath() const;
    QString tempPath() const;
    QString pairSection() const;
    bool autoRunMode() const;
    bool passwordAborted() const;

    // --- runs without a person at the screen (corvane-cli) ----------------
    // A dry run writes nothing into the databases: an identity a database
    // lacks is made for this run only, and synchronize() changes nothing.
    void setDryRun(bool on);
    // False: unload leaves the selection page's settings (last-used
    // locations, data-set choices, Smart Delete, window, Encrypt) as stored,
    // so a scheduled job does not overwrite what the person last chose.
    void setSavesSelection(bool on);
    // True: synchronize() goes on without asking when it would delete most
    // of a data set's records or faces an emptied side (corvane-cli --force-delete).
    void setForceDelete(bool on);
    // The last analysis left a data set out because one of its databases
    // could not be read to the end, or found the sides identical but could
    // not save a pair's state (a message said which).
    bool analysisIncomplete() const;
    // The ticked data sets the last Next and Analyze left out, and why, in
    // the order they were left out; the others were (or will be) synchronised.
    const std::vector<LeftOutDataSet>& leftOutDataSets() const;
    // The last analysis found both files of the data set's pair (row 1..3)
    // exactly as the pair's last complete sync left them, and read none of
    // their records.
    bool pairUnchanged(int row) const;

private:
    const DetailsRow* detailsRow(int row) const;
    void reportStrayWords(const CommandLine& parsed);
    void reportSettingsProblems();
    // Marks a conflict row decided and counts the Summary's conflicts again.
    void decide(int detailsRow);
    // Asks about the undecided conflicts before Synchronize and applies the answer.
    void settleUndecidedConflicts();

    struct State;
    std::unique_ptr<State> d;
};

// "2.12.7": major, minor and revision without leading zeros.
QString VersionText();
// Appends the separator ("/" on this platform) unless the text is empty or ends with it.
QString AddPathSeparator(const QString& path);

} // namespace corvane
