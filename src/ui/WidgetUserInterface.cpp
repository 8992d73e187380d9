#include "ui/WidgetUserInterface.h"

#include "ui/ProgressStrip.h"
#include "ui/frmPassword.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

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

// How a question is put: the button Enter presses is always the answer
// that changes nothing (Smart Delete stays off, nothing is uploaded, nothing
// is deleted, an undecided conflict is left as it is on both sides), so a person going through by Enter alone loses no
// record. The mass-deletion question is the one box with an icon: it warns.
struct QuestionLook {
    QMessageBox::StandardButton enterPresses;
    QMessageBox::Icon icon;
};
QuestionLook lookOf(Question question)
{
    switch (question) {
    case Question::MassDeletion:
        return { QMessageBox::No, QMessageBox::Warning };
    case Question::SmartDelete:
    case Question::UploadOffer:
    case Question::UndecidedConflicts:
        break;
    }
    return { QMessageBox::No, QMessageBox::NoIcon };
}
// Wide enough for its title in the title bar (a one-word message would
// otherwise cut "Corvane" down to "Co…e"), with room for the bar's buttons.
void widenForTitle(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr)
        return;
    const QFontMetrics metrics(box.font());
    const int width = metrics.horizontalAdvance(box.windowTitle()) + 12 * metrics.averageCharWidth() + 96;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
        grid->columnCount());
}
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
    widenForTitle(box);
    box.exec();
}

UserInterface::Answer WidgetUserInterface::ask(Question question, const QString& text, bool withCancel)
{
    ArrowWhileAsking arrow;
    const QMessageBox::StandardButtons buttons
        = withCancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel : QMessageBox::Yes | QMessageBox::No;
    const QuestionLook look = lookOf(question);
    QMessageBox box(look.icon, Title, text, buttons, dialogOwner());
    box.setDefaultButton(look.enterPresses);
    widenForTitle(box);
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
