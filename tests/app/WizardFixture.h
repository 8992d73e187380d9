#pragma once

// A wizard on real parts for the app tests: the record engine on files in
// the test's folder, the INI settings store under the test's config folder,
// the desktop keyring of the test session, and a scripted person.

#include "app/Wizard.h"
#include "database/TestRecordFiles.h"
#include "engine/RecordEngine.h"
#include "settings/IniSettingsStore.h"
#include "settings/KeyringModuleVault.h"
#include "support/IsolatedTest.h"
#include "support/ScriptedUserInterface.h"

#include <memory>

namespace corvane::test {

// The Smart Delete question as the person reads it.
inline const QString SmartDeleteQuestion = QStringLiteral(
    "This data has been synchronized before on this system.\n\n"
    "Enabling the Smart Delete feature will prevent deleted records from reappearing in both databases.\n"
    "Would you like to enable Smart Delete?");

class WizardFixture : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        primary = makeDir(QStringLiteral("primary")) + QLatin1Char('/');
        secondary = makeDir(QStringLiteral("secondary")) + QLatin1Char('/');
        settings = std::make_unique<IniSettingsStore>();
    }

    void TearDown() override
    {
        wizard.reset();
        IsolatedTest::TearDown();
    }

    // A new wizard (a new run of the program) on the same settings and
    // keyring, started with these command-line words and showing the two folders.
    Wizard& startWizard(const QStringList& arguments = {}, bool fillFolders = true)
    {
        wizard.reset();
        engine = std::make_unique<RecordEngine>();
        wizard = std::make_unique<Wizard>(*engine, *settings, vault, ui);
        wizard->startUp(arguments);
        if (fillFolders) {
            wizard->setSourceText(primary);
            wizard->setDestText(secondary);
        }
        return *wizard;
    }

    QString settingOf(
        const QString& section, const QString& key, const QString& application = QStringLiteral("Corvane"))
    {
        return settings->read(application, section, key, QStringLiteral("<unset>"));
    }

    // The settings section of a pair of files: their identities.
    static QString sectionOf(const QString& primaryFile, const QString& secondaryFile)
    {
        return QString::fromStdString(readDictionary(primaryFile)["ID"] + "@" + readDictionary(secondaryFile)["ID"]);
    }

    // The "LastSync" of the pair of files.
    QString lastSyncOf(const QString& primaryFile, const QString& secondaryFile)
    {
        return settingOf(sectionOf(primaryFile, secondaryFile), QStringLiteral("LastSync"));
    }

    QString primary; // folders, with a trailing separator
    QString secondary;
    std::unique_ptr<IniSettingsStore> settings;
    KeyringModuleVault vault;
    ScriptedUserInterface ui;
    std::unique_ptr<RecordEngine> engine;
    std::unique_ptr<Wizard> wizard;
};

} // namespace corvane::test
