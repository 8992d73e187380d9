#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

namespace corvane::uitest {

// Gives one test function a folder of its own and points XDG_CONFIG_HOME,
// XDG_STATE_HOME and TMPDIR inside it, so no test sees another's settings,
// run state or copies.
class IsolatedFolder {
public:
    IsolatedFolder();
    ~IsolatedFolder();
    IsolatedFolder(const IsolatedFolder&) = delete;
    IsolatedFolder& operator=(const IsolatedFolder&) = delete;

    QString root() const { return root_.path(); }
    QString path(const QString& relative) const { return root_.filePath(relative); }
    QString makeDir(const QString& relative) const;

private:
    QTemporaryDir root_;
    QByteArray savedConfigHome_;
    QByteArray savedTmpDir_;
    QByteArray savedStateHome_;
};

// Answers the modal windows (message boxes, prompts, file dialogs, pop-up
// menus) that open while a step runs, in the order expected. A window that
// opens when no answer is left is recorded as unexpected and closed, so a
// test fails instead of hanging.
class ModalAnswerer : public QObject {
    Q_OBJECT
public:
    using Answer = std::function<void(QWidget* window)>;

    ModalAnswerer();

    void expect(Answer answer) { answers_.push_back(std::move(answer)); }
    // A message box: its text is recorded and the button pressed.
    void expectMessage(QMessageBox::StandardButton button = QMessageBox::Ok);

    bool allAnswered() const { return answers_.empty(); }
    int unexpected() const { return unexpected_; }
    // Texts of the message boxes answered, in order.
    const QStringList& messages() const { return messages_; }
    // Titles and icons seen, for checking the house rules of message boxes.
    const QStringList& titles() const { return titles_; }
    bool sawIcon() const { return sawIcon_; }

    void recordMessage(QMessageBox* box);

private:
    void poll();

    QTimer timer_;
    std::deque<Answer> answers_;
    QStringList messages_;
    QStringList titles_;
    bool sawIcon_ = false;
    int unexpected_ = 0;
};

// Clicks a message box's button of the given kind.
void pressButton(QWidget* messageBox, QMessageBox::StandardButton button);

} // namespace corvane::uitest
