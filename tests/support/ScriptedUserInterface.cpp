#include "support/ScriptedUserInterface.h"

#include <gtest/gtest.h>

namespace corvane::test {

ScriptedUserInterface::~ScriptedUserInterface()
{
    verifyScriptDone();
}

ScriptedUserInterface& ScriptedUserInterface::expectMessage(const QString& text)
{
    Step step;
    step.text = text;
    script_.push_back(step);
    return *this;
}

ScriptedUserInterface& ScriptedUserInterface::expectMessageStarting(const QString& prefix)
{
    Step step;
    step.text = prefix;
    step.prefixOnly = true;
    script_.push_back(step);
    return *this;
}

ScriptedUserInterface& ScriptedUserInterface::expectQuestion(
    Question question, const QString& text, Answer answer, bool withCancel)
{
    Step step;
    step.kind = Kind::Question;
    step.question = question;
    step.text = text;
    step.answer = answer;
    step.withCancel = withCancel;
    script_.push_back(step);
    return *this;
}

ScriptedUserInterface& ScriptedUserInterface::expectPasswordPrompt(const QStringList& entries, bool savePassword)
{
    Step step;
    step.kind = Kind::Password;
    step.entries = entries;
    step.savePassword = savePassword;
    script_.push_back(step);
    return *this;
}

void ScriptedUserInterface::verifyScriptDone()
{
    for (const Step& step : script_)
        ADD_FAILURE() << "expected but never shown: " << describe(step).toStdString();
    script_.clear();
}

QString ScriptedUserInterface::describe(const Step& step)
{
    switch (step.kind) {
    case Kind::Message:
        return QStringLiteral("message \"%1\"").arg(step.text);
    case Kind::Question:
        return QStringLiteral("question \"%1\"").arg(step.text);
    case Kind::Password:
        return QStringLiteral("password prompt");
    }
    return {};
}

bool ScriptedUserInterface::takeStep(Kind kind, const QString& what, Step& step)
{
    if (script_.empty()) {
        ADD_FAILURE() << "unexpected " << what.toStdString() << " (the script is done)";
        return false;
    }
    if (script_.front().kind != kind) {
        ADD_FAILURE() << "unexpected " << what.toStdString() << "; expected "
                      << describe(script_.front()).toStdString();
        return false;
    }
    step = script_.front();
    script_.pop_front();
    return true;
}

void ScriptedUserInterface::showMessage(const QString& text)
{
    messages_ << text;
    Step step;
    if (takeStep(Kind::Message, QStringLiteral("message \"%1\"").arg(text), step)) {
        if (step.prefixOnly)
            EXPECT_TRUE(text.startsWith(step.text))
                << "message \"" << text.toStdString() << "\" should begin \"" << step.text.toStdString() << '"';
        else
            EXPECT_EQ(text.toStdString(), step.text.toStdString()) << "message text";
    }
}

UserInterface::Answer ScriptedUserInterface::ask(Question question, const QString& text, bool withCancel)
{
    questions_ << text;
    Step step;
    if (!takeStep(Kind::Question, QStringLiteral("question \"%1\"").arg(text), step))
        return withCancel ? Answer::Cancel : Answer::No;
    EXPECT_EQ(static_cast<int>(question), static_cast<int>(step.question))
        << "question \"" << text.toStdString() << '"';
    EXPECT_EQ(text.toStdString(), step.text.toStdString()) << "question text";
    EXPECT_EQ(withCancel, step.withCancel) << "whether \"" << text.toStdString() << "\" offers Cancel";
    return step.answer;
}

bool ScriptedUserInterface::promptPassword(const PasswordRequest& request, const PasswordCheck& check)
{
    prompts_.push_back({ request, {}, {} });
    Step step;
    if (!takeStep(Kind::Password, QStringLiteral("password prompt \"%1\"").arg(request.description), step))
        return false;
    for (const QString& entry : step.entries) {
        // The check may show messages, which play the following steps.
        const PasswordVerdict verdict = check(entry, step.savePassword);
        prompts_.back().typed << entry;
        prompts_.back().verdicts.push_back(verdict);
        if (verdict != PasswordVerdict::TryAgain)
            return true;
    }
    return false;
}

void ScriptedUserInterface::showProgress(std::int64_t count, std::int64_t total, const QString& caption)
{
    progress_.push_back({ count, total, caption });
}

void ScriptedUserInterface::setBusy(bool busy)
{
    ++busyCalls_;
    busy_ = busy;
}

void ScriptedUserInterface::processEvents()
{
    ++processEventsCalls_;
}

} // namespace corvane::test
