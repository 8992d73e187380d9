// corvane: the synchronisation wizard. Started as
//     corvane [FILE.sync] [AUTORUN]
// the words after the program's name are the wizard's command line: a .sync
// file fills the first page, and the word AUTORUN runs the whole pass
// unattended and ends the program. --help and --version are answered first, without a window.

#include "WizardDoc.h"

#include "app/ProcessArguments.h"
#include "app/Wizard.h"
#include "engine/RecordEngine.h"
#include "settings/IniSettingsStore.h"
#include "settings/KeyringModuleVault.h"
#include "ui/Icons.h"
#include "ui/WidgetUserInterface.h"
#include "ui/frmFtpInfo.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QStringList>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <vector>

namespace {

// One of words stands alone anywhere on the command line. --help and
// --version come before the wizard's own reading of the command line, where
// any word could be part of a .sync name, and need no display.
bool asksFor(int argc, char** argv, std::initializer_list<const char*> words)
{
    for (int i = 1; i < argc; ++i)
        for (const char* word : words)
            if (std::strcmp(argv[i], word) == 0)
                return true;
    return false;
}

// True when a window can be shown: an X or Wayland display, or a Qt
// platform chosen explicitly (offscreen, a test's own).
bool displayAvailable()
{
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" }) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

const char NoDisplayLine[]
    = "corvane: no display to show the wizard on; use corvane-cli to synchronise from a terminal";

// While the application connects to the display, Qt's messages are held
// back: a display that cannot be opened (DISPLAY left over from a closed
// session, a job run by cron) ends the program with the same one line as no
// display at all, instead of Qt's lines and an abort. Once connected, what
// was held back is passed on.
class DisplayConnection {
public:
    DisplayConnection() { previous_ = qInstallMessageHandler(&DisplayConnection::hold); }
    ~DisplayConnection()
    {
        qInstallMessageHandler(previous_);
        for (const Held& message : held_)
            if (previous_ != nullptr)
                previous_(message.type, QMessageLogContext(), message.text);
            else
                std::cerr << message.text.toStdString() << std::endl;
        held_.clear();
    }
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

private:
    struct Held {
        QtMsgType type;
        QString text;
    };
    static void hold(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtFatalMsg) {
            std::cerr << NoDisplayLine << std::endl;
            std::_Exit(2);
        }
        held_.push_back(Held { type, text });
    }
    static inline QtMessageHandler previous_ = nullptr;
    static inline std::vector<Held> held_;
};

} // namespace

int main(int argc, char** argv)
{
    // Before anything else: a password in an address on the command line is
    // kept out of the process list. The wizard reads only a .sync name and
    // AUTORUN there, which hold none.
    corvane::takeArgumentsHidingPasswords(argc, argv);
    if (asksFor(argc, argv, { "--help", "-h" })) {
        std::cout << corvane::helpText(corvane::wizardDoc());
        return 0;
    }
    if (asksFor(argc, argv, { "--version" })) {
        std::cout << corvane::versionLine(corvane::wizardDoc());
        return 0;
    }
    // Without a display Qt would abort; say so in one line instead.
    if (!displayAvailable()) {
        std::cerr << NoDisplayLine << std::endl;
        return 2;
    }

    std::optional<DisplayConnection> connecting(std::in_place);
    QApplication app(argc, argv);
    connecting.reset();
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setWindowIcon(corvane::Icons::application());

    corvane::RecordEngine engine;
    corvane::IniSettingsStore settings;
    corvane::KeyringModuleVault vault;
    corvane::WidgetUserInterface ui;
    corvane::Wizard wizard(engine, settings, vault, ui);
    corvane::frmMain window(wizard, ui);
    window.setFtpDialog([&](QWidget* owner) { corvane::frmFtpInfo::Show(wizard, settings, owner); });

    window.startUp(QApplication::arguments().mid(1));
    // An unattended pass (or "Access Denied") may have ended the program already.
    if (wizard.ended())
        return 0;
    return QApplication::exec();
}
