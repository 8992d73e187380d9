#include "CliRun.h"

#include "ResultTables.h"
#include "TerminalUserInterface.h"

#include "app/LocationText.h"
#include "app/Wizard.h"
#include "engine/RecordEngine.h"
#include "settings/IniSettingsStore.h"
#include "settings/KeychainPasswordVault.h"

#include <QFileInfo>

#include <algorithm>
#include <iostream>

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
    const QFileInfo job(options.jobFile);
    const QString caption = wizard.windowCaption();
    wizard.loadSyncFile(job.absoluteFilePath());
    // The caption names the file only when every value of it was read.
    if (wizard.windowCaption() == caption) {
        std::cerr << "corvane-cli: " << options.jobFile.toStdString()
                  << ": a data-set value is not 0, 1 or 2; the job was not run" << std::endl;
        return false;
    }
    return true;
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

// Ends the run: the wizard finishes, the report gets its exit code and
// outcome (a success keeps the outcome already set).
RunReport finishWith(Wizard& wizard, RunReport report, int code)
{
    if (!wizard.ended())
        wizard.finish();
    report.exitCode = code;
    if (code != ExitSuccess || report.outcome == RunOutcome::NotRun)
        report.outcome = outcomeOf(code);
    return report;
}

void countDetails(const DetailsGrid& details, RunReport& report)
{
    report.differences = static_cast<std::int64_t>(details.rows.size());
    report.toApply = std::count_if(details.rows.begin(), details.rows.end(),
        [](const DetailsRow& row) { return row.direction != Direction::Ignore; });
}

} // namespace

RunReport runJob(const CliOptions& options)
{
    RunReport report;
    report.job = options.jobFile.isEmpty() ? QString() : QFileInfo(options.jobFile).absoluteFilePath();
    report.primary = MaskFtpPassword(options.primary);
    report.secondary = MaskFtpPassword(options.secondary);
    if (!options.jobFile.isEmpty() && !QFileInfo(options.jobFile).isFile()) {
        std::cerr << "corvane-cli: " << options.jobFile.toStdString() << ": no such file" << std::endl;
        report.exitCode = ExitUsage;
        return report;
    }

    RecordEngine engine;
    IniSettingsStore settings;
    KeychainPasswordVault vault;
    TerminalUserInterface ui(options.smartDelete, options.dryRun);
    Wizard wizard(engine, settings, vault, ui);
    // A scheduled job must not change what the window shows next time.
    wizard.setSavesSelection(false);
    wizard.setDryRun(options.dryRun);
    wizard.startUp(QString());
    if (!fillSelection(wizard, options))
        return finishWith(wizard, report, ExitUsage);
    report.primary = MaskFtpPassword(wizard.sourceText());
    report.secondary = MaskFtpPassword(wizard.destText());

    const bool opened = wizard.next();
    ui.endProgressLine();
    if (wizard.ended() || wizard.passwordAborted())
        return finishWith(wizard, report, ExitCancelled);
    if (!opened)
        return finishWith(wizard, report, ui.answerNeeded() ? ExitCancelled : ExitFailure);
    if (options.smartDelete == SmartDeleteMode::Yes && wizard.smartDeleteEnabled())
        wizard.setSmartDeleteChecked(true);

    const AnalyzeOutcome outcome = wizard.analyze();
    ui.endProgressLine();
    if (outcome == AnalyzeOutcome::Cancelled || ui.answerNeeded())
        return finishWith(wizard, report, ExitCancelled);
    const int analysed = wizard.analysisIncomplete() ? ExitFailure : ExitSuccess;
    countDetails(wizard.details(), report);
    printSummary(std::cout, wizard.summary(), wizard.primaryPath(), wizard.secondaryPath(), SummaryGrid::Expected);
    std::cout << '\n';
    if (outcome == AnalyzeOutcome::Identical) {
        report.outcome = RunOutcome::Identical;
        return finishWith(wizard, report, analysed);
    }

    printDetails(std::cout, wizard.details());
    std::cout << std::flush;
    if (options.dryRun) {
        std::cout << "\nDry run: nothing was changed.\n";
        report.outcome = RunOutcome::DryRun;
        return finishWith(wizard, report, analysed);
    }

    wizard.synchronize();
    ui.endProgressLine();
    std::cout << '\n';
    printSummary(std::cout, wizard.summary(), wizard.primaryPath(), wizard.secondaryPath(), SummaryGrid::Actual);
    std::cout << std::flush;
    report.outcome = RunOutcome::Synchronised;
    report.failed = wizard.failedSyncRows();
    int code = analysed;
    if (wizard.failedSyncRows() > 0) {
        std::cerr << wizard.failedSyncRows()
                  << " record(s) could not be copied or deleted; their pairs keep their last-sync date." << std::endl;
        code = ExitFailure;
    }
    if (wizard.writeBackFailed())
        code = ExitFailure;
    return finishWith(wizard, report, code);
}

} // namespace corvane::cli
