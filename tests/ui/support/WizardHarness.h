#pragma once

#include "TestDatabases.h"

#include "app/Wizard.h"
#include "engine/RecordEngine.h"
#include "settings/IniSettingsStore.h"
#include "ui/WidgetUserInterface.h"
#include "ui/frmMain.h"

namespace corvane::uitest {

// The program as main() puts it together, with saved passwords kept in
// memory. Make it after the test's IsolatedFolder: the settings store reads
// XDG_CONFIG_HOME when it is made.
struct WizardHarness {
    RecordEngine engine;
    IniSettingsStore settings;
    MemoryPasswordVault vault;
    WidgetUserInterface ui;
    Wizard wizard { engine, settings, vault, ui };
    frmMain window { wizard, ui };

    QString setting(const QString& section, const QString& key) const
    {
        return settings.read(QStringLiteral("Corvane"), section, key, QStringLiteral("<none>"));
    }
};

} // namespace corvane::uitest
