#include "CliRun.h"

#include "ConflictChoice.h"

#include "ResultTables.h"
#include "TerminalUserInterface.h"

#include "app/Wizard.h"
#include "engine/RecordEngine.h"
#include "settings/IniSettingsStore.h"
#include "settings/KeychainPasswordVault.h"

#include <QFileInfo>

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
        wizard.setDataSetCheck(row, options.dataSets.at(static_cast<std::size_t>(row - 1)) ? CheckState::Ticked
                                                                                           : CheckState::Unticked);
    if (options.jobFile.isEmpty()) {
        wizard.setSourceText(options.primary);
        wizard.setDestText(options.secondary);
        return true;
    }
    if (wizard.loadSyncFile(QFileInfo(options.jobFile).absoluteFilePath()) != LoadOutcome::Loaded) {
        std::cerr << "corvane-cli: " << options.jobFile.toStdString()
                  << ": a data-set value is not 0, 1 or 2; the job was not run" << std::endl;
        return false;
    }
    return true;
}

int finishWith(Wizard& wizard, int code)
{
    if (!wizard.ended())
        wizard.finish();
    return code;
}

} // namespace

int runJob(const CliOptions& options)
{
    if (!options.jobFile.isEmpty() && !QFileInfo(options.jobFile).isFile()) {
        std::cerr << "corvane-cli: " << options.jobFile.toStdString() << ": no such file" << std::endl;
        return ExitUsage;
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
        return finishWith(wizard, ExitUsage);

    const NextOutcome opened = wizard.next();
    ui.endProgressLine();
    if (opened == NextOutcome::AccessDenied)
        return finishWith(wizard, ExitCancelled);
    if (opened != NextOutcome::Opened)
        return finishWith(wizard, ui.answerNeeded() ? ExitCancelled : ExitFailure);
    if (options.smartDelete == SmartDeleteMode::Yes && wizard.smartDeleteEnabled())
        wizard.setSmartDeleteChecked(true);

    const AnalyzeOutcome outcome = wizard.analyze();
    ui.endProgressLine();
    if (outcome == AnalyzeOutcome::Cancelled || ui.answerNeeded())
        return finishWith(wizard, ExitCancelled);
    const int analysed = wizard.analysisIncomplete() ? ExitFailure : ExitSuccess;
    printSummary(std::cout, wizard.summary(), wizard.primaryPath(), wizard.secondaryPath(), SummaryGrid::Expected);
    std::cout << '\n';
    if (outcome == AnalyzeOutcome::Identical)
        return finishWith(wizard, analysed);

    applyConflictMode(wizard, options.conflicts);
    printDetails(std::cout, wizard.details());
    printConflicts(std::cout, wizard.details());
    std::cout << std::flush;
    if (options.dryRun) {
        std::cout << "\nDry run: nothing was changed.\n";
        return finishWith(wizard, analysed);
    }

    const SynchronizeOutcome synchronised = wizard.synchronize();
    ui.endProgressLine();
    std::cout << '\n';
    printSummary(std::cout, wizard.summary(), wizard.primaryPath(), wizard.secondaryPath(), SummaryGrid::Actual);
    std::cout << std::flush;
    if (synchronised.failedRows > 0)
        std::cerr << synchronised.failedRows
                  << " record(s) could not be copied or deleted; their pairs keep their last-sync date." << std::endl;
    const bool complete = synchronised.status == SynchronizeOutcome::Status::Synchronized;
    return finishWith(wizard, complete ? analysed : ExitFailure);
}

} // namespace corvane::cli
