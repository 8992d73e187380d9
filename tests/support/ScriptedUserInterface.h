#pragma once

#include "base/UserInterface.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

namespace corvane::test {

// A UserInterface for tests that plays a script: every message, question and
// password prompt the core shows must be the next expected step, with the
// exact text; the answer comes from the script. A step out of order, an
// unexpected text or a step left over when the object is destroyed fails the
// running test. Status lines, progress, busy and event calls are only recorded.
//
//     ScriptedUserInterface ui;
//     ui.expectMessage("There are no ToDo Items in the specified Secondary Folder.");
//     ui.expectQuestion(Question::SmartDelete, "Enable Smart Delete?", UserInterface::Answer::No, true);
//     ui.expectPasswordPrompt({"wrong", "secret"});
//     ui.expectMessage("Invalid Password"); // shown by the check after "wrong"
class ScriptedUserInterface : public UserInterface {
public:
    struct ProgressCall {
        std::int64_t count;
        std::int64_t total;
        QString caption;
    };
    struct PasswordPrompt {
        PasswordRequest request;
        QStringList typed; // the entries handed to the check
        std::vector<PasswordVerdict> verdicts; // what the check answered to each
    };

    ScriptedUserInterface() = default;
    ~ScriptedUserInterface() override;
    ScriptedUserInterface(const ScriptedUserInterface&) = delete;
    ScriptedUserInterface& operator=(const ScriptedUserInterface&) = delete;

    ScriptedUserInterface& expectMessage(const QString& text);
    // A message whose text begins with prefix (the rest, such as a number of
    // seconds, may vary).
    ScriptedUserInterface& expectMessageStarting(const QString& prefix);
    // withCancel: whether the question must offer Cancel (Yes/No/Cancel).
    ScriptedUserInterface& expectQuestion(
        Question question, const QString& text, Answer answer, bool withCancel = false);
    // The person types each entry in turn (ticking "save" as given) until
    // the check accepts or refuses one; when the entries run out first, the
    // person closes the prompt.
    ScriptedUserInterface& expectPasswordPrompt(const QStringList& entries, bool savePassword = false);

    // Fails the running test for every step not yet played, then forgets them.
    void verifyScriptDone();
    bool scriptDone() const { return script_.empty(); }

    // Everything shown, expected or not, in order.
    const QStringList& messages() const { return messages_; }
    const QStringList& questions() const { return questions_; }
    const std::vector<PasswordPrompt>& passwordPrompts() const { return prompts_; }
    const std::vector<ProgressCall>& progress() const { return progress_; }
    const QStringList& statuses() const { return statuses_; }
    int busyCalls() const { return busyCalls_; }
    bool busy() const { return busy_; }
    int processEventsCalls() const { return processEventsCalls_; }
    // From the given processEvents call on, the person has pressed Cancel.
    void cancelAfterProcessEvents(int calls) { cancelAt_ = processEventsCalls_ + calls; }
    bool cancelRequested() const override { return cancelAt_ >= 0 && processEventsCalls_ >= cancelAt_; }

    void showMessage(const QString& text) override;
    Answer ask(Question question, const QString& text, bool withCancel) override;
    bool promptPassword(const PasswordRequest& request, const PasswordCheck& check) override;
    void showStatus(const QString& text) override { statuses_ << text; }
    void showProgress(std::int64_t count, std::int64_t total, const QString& caption) override;
    void setBusy(bool busy) override;
    void processEvents() override;

private:
    enum class Kind { Message, Question, Password };
    struct Step {
        Kind kind = Kind::Message;
        QString text;
        Question question = Question::SmartDelete;
        Answer answer = Answer::No;
        bool withCancel = false;
        QStringList entries;
        bool savePassword = false;
        bool prefixOnly = false;
    };
    // The next step if it is of that kind; otherwise fails the test and
    // answers false (the step, if any, stays for the next call).
    bool takeStep(Kind kind, const QString& what, Step& step);
    int cancelAt_ = -1;
    static QString describe(const Step& step);

    std::deque<Step> script_;
    QStringList messages_;
    QStringList questions_;
    std::vector<PasswordPrompt> prompts_;
    std::vector<ProgressCall> progress_;
    QStringList statuses_;
    int busyCalls_ = 0;
    bool busy_ = false;
    int processEventsCalls_ = 0;
};

} // namespace corvane::test
