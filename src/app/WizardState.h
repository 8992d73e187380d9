#pragma once

// The wizard's state, shared by the files that implement it.

#include "app/SyncRun.h"
#include "app/TempFolder.h"
#include "app/Wizard.h"

#include <memory>

namespace corvane {

struct Wizard::State {
    State(RecordEngine& e, SettingsStore& s, PasswordVault& v, UserInterface& u)
        : engine(e)
        , settings(s)
        , vault(v)
        , ui(u)
    {
    }

    RecordEngine& engine;
    SettingsStore& settings;
    PasswordVault& vault;
    UserInterface& ui;

    // Program-wide state.
    DataSetTable table; // the data sets' captions and files, before any run opens them
    std::unique_ptr<TempFolder> tempFolder;
    QString tempPath;
    bool autoRunRequested = false;
    bool autoRunMode = false;
    bool ended = false;
    bool dryRun = false;
    bool savesSelection = true;
    bool settingsUnreadable = false;
    bool forceDelete = false;
    QString syncFileTitle;
    QString syncFilePath;

    // The selection page.
    QString sourceText;
    QString destText;
    QString trustedCertificate; // FTPS: the one certificate trusted by its fingerprint
    RunSelection selection; // the data sets, Smart Delete, the passwords given
    bool encryptFtpPaths = false;
    bool keepFtpPassword = false; // the person asked to keep the FTP password
    bool ftpPasswordWasKept = false; // one was restored from the keyring
    int windowLeft = 0;
    int windowTop = 0;
    int windowWidth = 0; // 0: as designed
    int windowHeight = 0;
    // The stored last-used secondary had a place for a password at start-up:
    // the keyring may hold one for it, to be replaced or removed at exit.
    bool storedDestHasPasswordPlace = false;

    // Pages and buttons.
    WizardStage stage = WizardStage::Selecting;
    ResultTab tab = ResultTab::Summary;

    // The run from the last Next until Back, Finish or the next Next.
    std::unique_ptr<SyncRun> run;
    // Ends the run: every database closed, the copies deleted.
    void endRun() { run.reset(); }
};

} // namespace corvane
