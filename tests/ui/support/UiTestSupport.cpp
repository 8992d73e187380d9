#include "UiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QtTest>

namespace corvane::uitest {

IsolatedFolder::IsolatedFolder()
    : savedConfigHome_(qgetenv("XDG_CONFIG_HOME"))
    , savedTmpDir_(qgetenv("TMPDIR"))
    , savedStateHome_(qgetenv("XDG_STATE_HOME"))
{
    const QString config = makeDir(QStringLiteral("config"));
    const QString temporary = makeDir(QStringLiteral("tmp"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qputenv("TMPDIR", QFile::encodeName(temporary));
    qputenv("XDG_STATE_HOME", QFile::encodeName(path(QStringLiteral("state"))));
}

IsolatedFolder::~IsolatedFolder()
{
    qputenv("XDG_CONFIG_HOME", savedConfigHome_);
    qputenv("TMPDIR", savedTmpDir_);
    qputenv("XDG_STATE_HOME", savedStateHome_);
}

QString IsolatedFolder::makeDir(const QString& relative) const
{
    QDir(root_.path()).mkpath(relative);
    return root_.filePath(relative);
}

ModalAnswerer::ModalAnswerer()
{
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::poll);
    timer_.start();
}

void ModalAnswerer::expectMessage(QMessageBox::StandardButton button)
{
    expect([this, button](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        QVERIFY2(box != nullptr,
            qPrintable(QStringLiteral("expected a message box, got %1")
                           .arg(QString::fromLatin1(window->metaObject()->className()))));
        recordMessage(box);
        pressButton(box, button);
    });
}

void ModalAnswerer::recordMessage(QMessageBox* box)
{
    messages_ << box->text();
    titles_ << box->windowTitle();
    sawIcon_ = sawIcon_ || box->icon() != QMessageBox::NoIcon;
}

void ModalAnswerer::poll()
{
    QWidget* window = QApplication::activePopupWidget();
    if (window == nullptr)
        window = QApplication::activeModalWidget();
    if (window == nullptr || !window->isVisible() || window->property("answered").toBool())
        return;
    window->setProperty("answered", true);
    if (answers_.empty()) {
        ++unexpected_;
        if (auto* box = qobject_cast<QMessageBox*>(window))
            recordMessage(box);
        qWarning("unexpected window %s: %s", window->metaObject()->className(),
            qPrintable(qobject_cast<QMessageBox*>(window) ? qobject_cast<QMessageBox*>(window)->text()
                                                          : window->windowTitle()));
        window->close();
        return;
    }
    // Answer from a timer of its own: an answer may open the next modal
    // window, and this poll must be free to run inside that one's loop.
    auto answer = std::make_shared<Answer>(std::move(answers_.front()));
    answers_.pop_front();
    QPointer<QWidget> target(window);
    QTimer::singleShot(0, this, [answer, target] {
        if (target)
            (*answer)(target);
        // A window still open after its answer (a prompt after a wrong
        // entry) is waiting for the next one.
        if (target)
            target->setProperty("answered", false);
    });
}

void pressButton(QWidget* messageBox, QMessageBox::StandardButton button)
{
    auto* box = qobject_cast<QMessageBox*>(messageBox);
    QVERIFY(box != nullptr);
    QAbstractButton* target = box->button(button);
    QVERIFY2(target != nullptr, "the message box lacks the button to press");
    target->click();
}

} // namespace corvane::uitest
