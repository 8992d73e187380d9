#include "CliRun.h"

#include "ConflictChoice.h"

#include "ResultTables.h"
#include "TerminalUserInterface.h"

#include "app/LocationText.h"
#include "app/RemoteLogin.h"
#include "app/SyncPass.h"
#include "app/Wizard.h"
#include "base/RegularFile.h"
#include "engine/RecordEngine.h"
#include "engine/RecordLayout.h"
#include "settings/IniSettingsStore.h"
#include "settings/KeyringModuleVault.h"

#include <QFileInfo>

#include <algorithm>
#include <iostream>
#include <vector>

namespace corvane::cli {

namespace {

// Fills the selection page from the options. False (with a message) when a
// job file cannot be loaded whole.
bool fillSelection(Wizard& wizard, const CliOptions& options)
{
    // The run's own choices only, never what the window last used.
    wizard.setSmartDeleteChecked(false);
    for (int row = 1; row <= DataSetTable::RowCount; ++row)
        wizard.setDataSetCheck(
            row, options.dataSets.at(static_cast<std::size_t>(row - 1)) ? CheckState::Ticked : CheckState::Unticked);
    if (options.jobFile.isEmpty()) {
        wizard.setSourceText(options.primary);
        wizard.setDestText(options.secondary);
        return true;
    }
    const LoadOutcome loaded = wizard.loadSyncFile(QFileInfo(options.jobFile).absoluteFilePath());
    if (loaded == LoadOutcome::BadDataSetValue)
        std::cerr << "corvane-cli: " << options.jobFile.toStdString()
                  << ": a data-set value is not 0, 1 or 2; the job was not run" << std::endl;
    return loaded == LoadOutcome::Loaded;
}

// A secondary address with a user and no password gets one from ~/.netrc
// (read by the client), the keyring, or the terminal; only in memory.
void completeRemoteLogin(
    Wizard& wizard, const SettingsStore& settings, const PasswordVault& vault, TerminalUserInterface& ui)
{
    const RemoteLogin login = completeRemoteLogin(wizard.destText(), settings, vault);
    // A saved password that cannot be read for want of a part of the program is said so.
    if (!vault.problem().isEmpty())
        std::cerr << "corvane-cli: " << vault.problem().toStdString() << std::endl;
    QString location = login.location;
    if (login.needsPassword) {
        if (const std::optional<QString> typed = ui.askSecret(QStringLiteral("Password for ") + login.who + ": "))
            location = withRemotePassword(location, *typed);
    }
    if (location != wizard.destText())
        wizard.setDestText(location);
}

// Why Next left a data set out ("file holds another data set", "backup
// file missing"), with the file concerned when withDetail.
QString leftOutReason(const Wizard& wizard, int row, bool withDetail)
{
    for (const LeftOutDataSet& set : wizard.leftOutDataSets())
        if (set.row == row)
            return leftOutReasonText(set.reason)
                + (withDetail && !set.detail.isEmpty() ? QStringLiteral(" (") + set.detail + QLatin1Char(')')
                                                       : QString());
    return QStringLiteral("no secondary copy could be made from its backup");
}

// Says which ticked data sets Next left out (the message above says why),
// or that none was left at all.
void reportLeftOut(const Wizard& wizard, const std::vector<bool>& ticked, NextOutcome outcome)
{
    for (int row = 1; row <= DataSetTable::RowCount; ++row) {
        if (ticked.at(static_cast<std::size_t>(row - 1)) && wizard.dataSetCheck(row) == CheckState::Greyed) {
            std::cerr << "corvane-cli: " << wizard.dataSetCaption(row).toStdString()
                      << " left out: " << leftOutReason(wizard, row, true).toStdString() << '.' << std::endl;
        }
    }
    if (outcome == NextOutcome::NothingSelected)
        std::cerr << "corvane-cli: no data set is left to synchronise." << std::endl;
}

RunOutcome outcomeOf(int code)
{
    switch (code) {
    case ExitSuccess:
        return RunOutcome::Synchronised;
    case ExitCancelled:
        return RunOutcome::Cancelled;
    case ExitUsage:
        return RunOutcome::NotRun;
    default:
        return RunOutcome::Failed;
    }
}

// The data sets as the job chose them, before Next greys any.
void noteSelection(const Wizard& wizard, RunReport& report)
{
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        DataSetReport& set = report.dataSets.at(static_cast<std::size_t>(i - 1));
        set.selected = wizard.dataSetCheck(i) == CheckState::Ticked;
        if (!set.selected)
            set.leftOut = QStringLiteral("not selected");
    }
}

// What Next left out and opened.
void noteOpened(const Wizard& wizard, RunReport& report)
{
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        DataSetReport& set = report.dataSets.at(static_cast<std::size_t>(i - 1));
        if (!set.selected)
            continue;
        if (wizard.dataSetCheck(i) != CheckState::Ticked) {
            set.leftOut = leftOutReason(wizard, i, false);
            continue;
        }
        const DataSetRow& row = wizard.dataSetTable().row(i);
        set.primaryRecords = row.PrimaryCount;
        set.secondaryRecords = row.SecondaryCount;
    }
}

// The report of a Details row's data set.
DataSetReport* dataSetOf(RunReport& report, const DetailsRow& row)
{
    if (row.dataSet < 1 || row.dataSet > DataSetTable::RowCount)
        return nullptr;
    return &report.dataSets.at(static_cast<std::size_t>(row.dataSet - 1));
}

const char* changeName(FieldOutcome outcome)
{
    switch (outcome) {
    case FieldOutcome::Primary:
        return "primary";
    case FieldOutcome::Secondary:
        return "secondary";
    case FieldOutcome::Agreed:
        return "agreed";
    case FieldOutcome::Conflict:
        return "conflict";
    case FieldOutcome::Unchanged:
    case FieldOutcome::Stamp:
        break;
    }
    return "unchanged";
}

std::vector<FieldReport> fieldReports(const RecordComparison& comparison)
{
    const auto text = [](const std::optional<std::string>& value) {
        return value ? std::optional<QString>(QString::fromStdString(*value)) : std::nullopt;
    };
    std::vector<FieldReport> fields;
    for (const ComparedField* shown : comparison.changed())
        fields.push_back(FieldReport { shown->name, shown->field.number, text(shown->field.base),
            QString::fromStdString(shown->field.primary), QString::fromStdString(shown->field.secondary),
            QString::fromLatin1(changeName(shown->field.outcome)), text(shown->merged) });
    return fields;
}

void noteAnalysis(const Wizard& wizard, RunReport& report)
{
    report.analysed = true;
    report.analysisIncomplete = wizard.analysisIncomplete();
    for (int i = 1; i <= DataSetTable::RowCount; ++i)
        report.dataSets.at(static_cast<std::size_t>(i - 1)).unchanged = wizard.pairUnchanged(i);
    report.summary = wizard.summary();
    const DetailsGrid& details = wizard.details();
    report.differences = static_cast<std::int64_t>(details.rows.size());
    report.toApply = std::count_if(details.rows.begin(), details.rows.end(),
        [](const DetailsRow& row) { return row.direction != Direction::Ignore; });
    for (const DetailsRow& row : details.rows) {
        DataSetReport* set = dataSetOf(report, row);
        if (set == nullptr)
            continue;
        switch (row.direction) {
        case Direction::ToSecondary:
            ++set->toSecondary;
            break;
        case Direction::ToPrimary:
            ++set->toPrimary;
            break;
        case Direction::Delete:
            ++set->deletions;
            break;
        case Direction::Ignore:
            ++set->ignored;
            break;
        case Direction::Merge:
            ++set->merges;
            break;
        case Direction::Applied:
            break;
        }
        const bool merges = row.direction == Direction::Merge;
        if (row.conflict == Conflict::None && !merges)
            continue;
        RowReport item { QString::fromStdString(recordCellText(row, RecordSide::Primary)),
            QString::fromStdString(recordCellText(row, RecordSide::Secondary)),
            QString::fromLatin1(directionText(row.direction)), QString::fromLatin1(conflictText(row.conflict)),
            fieldReports(wizard.compareRecord(static_cast<int>(&row - details.rows.data()) + 1)) };
        (row.conflict != Conflict::None ? set->conflicts : set->merged).push_back(std::move(item));
    }
}

void noteSynchronised(const Wizard& wizard, RunReport& report, const SynchronizeOutcome& outcome)
{
    report.synchronised = true;
    report.failed = outcome.failedRows;
    report.changesOverwritten = outcome.changesOverwritten;
    report.overwrittenRun = outcome.journalRun;
    report.summary = wizard.summary();
    for (const DetailsRow& row : wizard.details().rows)
        if (DataSetReport* set = dataSetOf(report, row); set != nullptr && row.direction == Direction::Applied)
            ++set->copied;
}

// Names each data set that took no part in the run, and why; a run that
// left one out did not do all it was asked to, however the others went. A
// server that refused the login is access denied, as a database whose
// password was refused: someone must give the right one, and trying again
// as it is will not help.
int leftOutExit(const Wizard& wizard, int code)
{
    bool loginRefused = false;
    const std::vector<LeftOutDataSet>& leftOut = wizard.leftOutDataSets();
    for (const LeftOutDataSet& set : leftOut) {
        std::cerr << "corvane-cli: " << set.caption.toStdString()
                  << " was left out: " << leftOutReasonText(set.reason).toStdString();
        if (!set.detail.isEmpty())
            std::cerr << " (" << set.detail.toStdString() << ')';
        std::cerr << '\n';
        loginRefused = loginRefused || set.reason == LeftOutReason::LoginRefused;
    }
    std::cerr << std::flush;
    if (loginRefused && (code == ExitSuccess || code == ExitFailure))
        return ExitCancelled;
    return leftOut.empty() || code != ExitSuccess ? code : ExitFailure;
}

// What corvane-cli does between the steps of its pass: it reports each,
// notes it for --json, answers Smart Delete as the options say, gives the
// conflicts their direction, and stops a dry run before Synchronize.
class CliPassSteps final : public SyncPassSteps {
public:
    // Made before Next, which may grey data sets: what the run ticked is noted here.
    CliPassSteps(const Wizard& wizard, const CliOptions& options, TerminalUserInterface& ui, RunReport& report,
        std::ostream& tables)
        : options_(options)
        , ui_(ui)
        , report_(report)
        , tables_(tables)
    {
        for (int row = 1; row <= DataSetTable::RowCount; ++row)
            ticked_.push_back(wizard.dataSetCheck(row) == CheckState::Ticked);
    }

    void opened(Wizard& wizard, NextOutcome outcome) override
    {
        ui_.endProgressLine();
        reportLeftOut(wizard, ticked_, outcome);
        noteOpened(wizard, report_);
        if (outcome == NextOutcome::Opened && options_.smartDelete == SmartDeleteMode::Yes
            && wizard.smartDeleteEnabled())
            wizard.setSmartDeleteChecked(true);
    }

    bool analysed(Wizard& wizard, AnalyzeOutcome outcome) override
    {
        ui_.endProgressLine();
        analysisCancelled_ = outcome == AnalyzeOutcome::Cancelled || ui_.answerNeeded();
        if (analysisCancelled_)
            return false;
        // Conflicts get the direction the run asked for before anything counts them.
        applyConflictMode(wizard, options_.conflicts);
        noteAnalysis(wizard, report_);
        for (int row = 1; row <= DataSetTable::RowCount; ++row)
            if (wizard.pairUnchanged(row))
                tables_ << wizard.dataSetCaption(row).toStdString()
                        << ": both files unchanged since the last synchronization; their records were not read.\n";
        printSummary(tables_, wizard.summary(), wizard.primaryPath(), wizard.secondaryPath(), SummaryGrid::Expected);
        tables_ << '\n';
        if (outcome == AnalyzeOutcome::Identical)
            return false;
        printDetails(tables_, wizard.details());
        printMergesAndConflicts(tables_, wizard);
        tables_ << std::flush;
        if (options_.dryRun) {
            tables_ << "\nDry run: nothing was changed.\n";
            return false;
        }
        return true;
    }

    // The Smart Delete question was cancelled, or the analysis asked what
    // only a person can answer.
    bool analysisCancelled() const { return analysisCancelled_; }

private:
    const CliOptions& options_;
    TerminalUserInterface& ui_;
    RunReport& report_;
    std::ostream& tables_;
    std::vector<bool> ticked_;
    bool analysisCancelled_ = false;
};

// Ends the run: the wizard finishes, the report gets its exit code and
// outcome (a success keeps the outcome already set).
RunReport finishWith(Wizard& wizard, RunReport report, int code)
{
    code = leftOutExit(wizard, code);
    if (!wizard.ended())
        wizard.finish();
    report.exitCode = code;
    if (code != ExitSuccess || report.outcome == RunOutcome::NotRun)
        report.outcome = outcomeOf(code);
    return report;
}

} // namespace

RunReport runJob(const CliOptions& options)
{
    // With --json, standard output carries the JSON document alone.
    std::ostream& tables = options.json ? std::cerr : std::cout;
    RunReport report;
    report.dryRun = options.dryRun;
    for (int i = 1; i <= DataSetTable::RowCount; ++i) {
        DataSetReport& set = report.dataSets.at(static_cast<std::size_t>(i - 1));
        const RecordLayout& layout = layoutOf(static_cast<DataSetKind>(i));
        set.name = QString::fromLatin1(layout.setName.data(), static_cast<qsizetype>(layout.setName.size()));
        set.caption = DataSetTable().row(i).Caption;
    }
    report.job = options.jobFile.isEmpty() ? QString() : QFileInfo(options.jobFile).absoluteFilePath();
    report.primary = maskFtpPassword(options.primary);
    report.secondary = maskFtpPassword(options.secondary);
    if (const std::optional<FileProblem> problem
        = options.jobFile.isEmpty() ? std::nullopt : regularFileProblem(options.jobFile)) {
        const QString text = problem->kind == FileProblem::Kind::Missing
            ? options.jobFile + QStringLiteral(": no such file")
            : fileProblemText(QStringLiteral("the job file"), options.jobFile, *problem);
        std::cerr << "corvane-cli: " << text.toStdString() << std::endl;
        report.exitCode = ExitUsage;
        return report;
    }

    RecordEngine engine;
    IniSettingsStore settings;
    KeyringModuleVault vault;
    TerminalUserInterface ui(options.smartDelete, options.dryRun);
    Wizard wizard(engine, settings, vault, ui);
    // A scheduled job must not change what the window shows next time.
    wizard.setSavesSelection(false);
    wizard.setDryRun(options.dryRun);
    wizard.setForceDelete(options.forceDelete);
    wizard.startUp({});
    // Without its settings a run could not tell nor keep when a pair was synchronised.
    if (wizard.settingsUnreadable()) {
        std::cerr << "corvane-cli: the settings cannot be read (see above); the job was not run" << std::endl;
        return finishWith(wizard, report, ExitFailure);
    }
    if (!fillSelection(wizard, options))
        return finishWith(wizard, report, ExitUsage);
    completeRemoteLogin(wizard, settings, vault, ui);
    report.primary = maskFtpPassword(wizard.sourceText());
    report.secondary = maskFtpPassword(wizard.destText());
    noteSelection(wizard, report);

    CliPassSteps steps(wizard, options, ui, report, tables);
    const SyncPassOutcome pass = runSyncPass(wizard, steps);
    if (pass.opened == NextOutcome::AccessDenied)
        return finishWith(wizard, report, ExitCancelled);
    if (pass.opened != NextOutcome::Opened)
        return finishWith(wizard, report, ui.answerNeeded() ? ExitCancelled : ExitFailure);
    if (steps.analysisCancelled())
        return finishWith(wizard, report, ExitCancelled);
    const int analysed = wizard.analysisIncomplete() ? ExitFailure : ExitSuccess;
    if (pass.analysed == AnalyzeOutcome::Identical) {
        report.outcome = RunOutcome::Identical;
        return finishWith(wizard, report, analysed);
    }
    // Only a dry run stops before Synchronize on purpose; anything else that
    // kept the pass from synchronising is no success.
    if (!pass.synchronised) {
        if (!options.dryRun)
            return finishWith(wizard, report, ExitFailure);
        report.outcome = RunOutcome::DryRun;
        return finishWith(wizard, report, analysed);
    }

    const SynchronizeOutcome& synchronised = *pass.synchronised;
    ui.endProgressLine();
    if (synchronised.status == SynchronizeOutcome::Status::Stopped) {
        std::cerr << "corvane-cli: nothing was synchronised; --force-delete synchronises all the same" << std::endl;
        return finishWith(wizard, report, ExitFailure);
    }
    tables << '\n';
    printSummary(tables, wizard.summary(), wizard.primaryPath(), wizard.secondaryPath(), SummaryGrid::Actual);
    tables << std::flush;
    report.outcome = RunOutcome::Synchronised;
    noteSynchronised(wizard, report, synchronised);
    if (synchronised.failedRows > 0)
        std::cerr << synchronised.failedRows
                  << " record(s) could not be copied or deleted; their pairs keep their last-sync date." << std::endl;
    const bool complete = synchronised.status == SynchronizeOutcome::Status::Synchronized;
    return finishWith(wizard, report, complete ? analysed : ExitFailure);
}

} // namespace corvane::cli
