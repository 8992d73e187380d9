#include "ui/WidgetUserInterface.h"

#include "ui/ProgressStrip.h"
#include "ui/frmPassword.h"

#include <QApplication>
#include <QMessageBox>

namespace corvane {

namespace {
const QString Title = QStringLiteral("Corvane");

// A message or question waits for the person: show the normal pointer over
// it even in the middle of a long step.
class ArrowWhileAsking {
public:
    ArrowWhileAsking() { QGuiApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~ArrowWhileAsking() { QGuiApplication::restoreOverrideCursor(); }
    ArrowWhileAsking(const ArrowWhileAsking&) = delete;
    ArrowWhileAsking& operator=(const ArrowWhileAsking&) = delete;
};
} // namespace

WidgetUserInterface::~WidgetUserInterface()
{
    while (busyDepth_ > 0) {
        QGuiApplication::restoreOverrideCursor();
        --busyDepth_;
    }
}

void WidgetUserInterface::attach(QWidget* owner, ProgressStrip* strip)
{
    owner_ = owner;
    strip_ = strip;
}

QWidget* WidgetUserInterface::dialogOwner() const
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return owner_.data();
}

void WidgetUserInterface::showMessage(const QString& text)
{
    ArrowWhileAsking arrow;
    QMessageBox box(QMessageBox::NoIcon, Title, text, QMessageBox::Ok, dialogOwner());
    box.exec();
}

UserInterface::Answer WidgetUserInterface::ask(Question, const QString& text, bool withCancel)
{
    ArrowWhileAsking arrow;
    const QMessageBox::StandardButtons buttons
        = withCancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel : QMessageBox::Yes | QMessageBox::No;
    QMessageBox box(QMessageBox::NoIcon, Title, text, buttons, dialogOwner());
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(withCancel ? QMessageBox::Cancel : QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return withCancel ? Answer::Cancel : Answer::No;
    }
}

bool WidgetUserInterface::promptPassword(const PasswordRequest& request, const PasswordCheck& check)
{
    frmPassword prompt(dialogOwner());
    return prompt.prompt(request, check);
}

void WidgetUserInterface::showStatus(const QString& text)
{
    if (strip_)
        strip_->printStatus(text);
}

void WidgetUserInterface::showProgress(std::int64_t count, std::int64_t total, const QString& caption)
{
    if (strip_)
        strip_->ShowProgress(count, total, caption);
}

void WidgetUserInterface::setBusy(bool busy)
{
    if (busy) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        ++busyDepth_;
    } else if (busyDepth_ > 0) {
        QGuiApplication::restoreOverrideCursor();
        --busyDepth_;
    }
}

void WidgetUserInterface::processEvents()
{
    QCoreApplication::processEvents();
}

} // namespace corvane
