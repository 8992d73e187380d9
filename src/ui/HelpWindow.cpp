#include "ui/HelpWindow.h"

#include "app/Wizard.h"
#include "ui/Icons.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace corvane {

QString HelpWindow::helpFilePath()
{
    const QString folder = AddPathSeparator(QCoreApplication::applicationDirPath());
    const QString beside = folder + QString::fromLatin1(FileName);
    const QString installed = QDir::cleanPath(folder + QStringLiteral(CORVANE_HELP_FROM_BIN)) + QLatin1Char('/')
        + QString::fromLatin1(FileName);
    // A missing file is reported under the name beside the program.
    return QFileInfo(beside).isFile() || !QFileInfo(installed).isFile() ? beside : installed;
}

HelpWindow* HelpWindow::showContents(QWidget* owner, const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Corvane"),
            QStringLiteral("The help file could not be found:\n%1").arg(path), QMessageBox::Ok, owner);
        box.exec();
        return nullptr;
    }
    auto* window = owner != nullptr ? owner->findChild<HelpWindow*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (window == nullptr)
        window = new HelpWindow(path, owner);
    window->browser_->setSource(QUrl::fromLocalFile(path));
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

HelpWindow::HelpWindow(const QString& path, QWidget* owner)
    : QDialog(owner, Qt::Window)
    , browser_(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Corvane Help"));
    setWindowIcon(Icons::application());
    setAttribute(Qt::WA_DeleteOnClose);
    browser_->setOpenExternalLinks(true);
    browser_->setSearchPaths({ QFileInfo(path).absolutePath() });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser_);
    layout->addWidget(buttons);
    resize(640, 560);
}

} // namespace corvane
