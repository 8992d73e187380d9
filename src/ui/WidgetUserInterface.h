#pragma once

#include "base/UserInterface.h"

#include <QPointer>
#include <QWidget>

namespace corvane {

class ProgressStrip;

// The core's messages, questions and password prompts as modal dialogs over
// the main window, its progress on the main window's strip, busy as the
// hourglass pointer. Every box is titled "Corvane" and has no icon, but
// the question before a mass deletion, which warns; Enter answers every
// question with the answer that changes nothing.
class WidgetUserInterface : public UserInterface {
public:
    WidgetUserInterface() = default;
    ~WidgetUserInterface() override;

    // The window the dialogs belong to and the strip progress goes to; the
    // main window attaches itself once it exists.
    void attach(QWidget* owner, ProgressStrip* strip);

    void showMessage(const QString& text) override;
    Answer ask(Question question, const QString& text, bool withCancel) override;
    bool promptPassword(const PasswordRequest& request, const PasswordCheck& check) override;
    void showStatus(const QString& text) override; // on the strip's status line
    void showProgress(std::int64_t count, std::int64_t total, const QString& caption) override;
    void setBusy(bool busy) override;
    void processEvents() override;
    bool cancelRequested() const override { return cancelRequested_; }

    // The person asked to stop the step under way (the window's Cancel
    // button, Escape, or the close box during a step); cleared when the next
    // step starts.
    void requestCancel() { cancelRequested_ = true; }
    void clearCancel() { cancelRequested_ = false; }

private:
    // The window a new modal box goes over: the one on top (a prompt whose
    // check says "Invalid Password") or else the main window.
    QWidget* dialogOwner() const;

    QPointer<QWidget> owner_;
    QPointer<ProgressStrip> strip_;
    int busyDepth_ = 0;
    bool cancelRequested_ = false;
};

} // namespace corvane
