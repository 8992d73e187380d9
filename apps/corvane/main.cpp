// corvane: the synchronisation wizard. Started as
//     corvane [FILE.sync] [AUTORUN]
// the text after the program's name is the wizard's command line: a .sync
// file fills the first page, and AUTORUN runs the whole pass unattended and
// ends the program.

#include "app/Wizard.h"
#include "engine/RecordEngine.h"
#include "settings/IniSettingsStore.h"
#include "settings/KeychainPasswordVault.h"
#include "ui/Icons.h"
#include "ui/WidgetUserInterface.h"
#include "ui/frmFtpInfo.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setWindowIcon(corvane::Icons::application());

    corvane::RecordEngine engine;
    corvane::IniSettingsStore settings;
    corvane::KeychainPasswordVault vault;
    corvane::WidgetUserInterface ui;
    corvane::Wizard wizard(engine, settings, vault, ui);
    corvane::frmMain window(wizard, ui);
    window.setFtpDialog([&](QWidget* owner) { corvane::frmFtpInfo::Show(wizard, settings, owner); });

    window.startUp(QApplication::arguments().mid(1).join(QLatin1Char(' ')));
    // An unattended pass (or "Access Denied") may have ended the program already.
    if (wizard.ended())
        return 0;
    return QApplication::exec();
}
