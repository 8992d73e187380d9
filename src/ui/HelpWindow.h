#pragma once

#include <QDialog>

class QTextBrowser;

namespace corvane {

// The program's help: our own HTML file "Corvane.html" in the program's
// folder or the installed doc folder, shown at its contents in a window of ours (it works the same on
// every desktop, also without a browser). A missing file is reported in a
// message, never a crash.
class HelpWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* FileName = "Corvane.html";

    // The help file next to the program, or else where an installed
    // program's help is (share/doc/corvane beside its bin folder).
    static QString helpFilePath();
    // Opens (or raises) the help window over owner at the contents of the
    // help file. Returns the window, or nullptr when the file is missing
    // (after saying so).
    static HelpWindow* showContents(QWidget* owner, const QString& path = helpFilePath());

    QTextBrowser* browser() const { return browser_; }

private:
    HelpWindow(const QString& path, QWidget* owner);

    QTextBrowser* browser_;
};

} // namespace corvane
