#include "TerminalUserInterface.h"

#include "QuietTerminal.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace corvane::cli {

namespace {

// Drawing a line costs more than a record: at most one line per 50 ms, and
// always the first and last state of a pass.
constexpr auto kProgressInterval = std::chrono::milliseconds(50);
constexpr int kBarWidth = 30;

void printErr(const QString& text)
{
    std::cerr << text.toStdString() << std::endl;
}

// One line from standard input; nullopt at its end.
std::optional<std::string> readLine()
{
    std::string line;
    if (!std::getline(std::cin, line))
        return std::nullopt;
    return line;
}

// Shows the prompt and reads one line with the terminal's echo off,
// restoring it afterwards, also when a signal ends the program meanwhile
// (QuietTerminal). The echo goes off before the prompt shows, so that
// nothing typed at once is echoed.
std::optional<std::string> readHiddenLine(const char* prompt)
{
    const QuietTerminal quiet;
    std::cerr << prompt << std::flush;
    return readLine();
}

} // namespace

TerminalUserInterface::TerminalUserInterface(SmartDeleteMode smartDelete, bool dryRun)
    : smartDelete_(smartDelete)
    , dryRun_(dryRun)
    , canAsk_(isatty(STDIN_FILENO) != 0)
    , showsProgress_(isatty(STDERR_FILENO) != 0)
{
}

void TerminalUserInterface::endProgressLine()
{
    if (progressLineOpen_)
        std::cerr << '\n';
    progressLineOpen_ = false;
}

void TerminalUserInterface::showMessage(const QString& text)
{
    endProgressLine();
    printErr(text);
}

void TerminalUserInterface::showNotice(Notice notice, const QString& text)
{
    // The window's advice to tick a data set and click NEXT means nothing
    // here; the run says itself which data sets were left out and why.
    if (notice != Notice::NoDataSelected)
        showMessage(text);
}

std::optional<QString> TerminalUserInterface::askSecret(const QString& prompt)
{
    if (!canAsk_)
        return std::nullopt;
    endProgressLine();
    const std::optional<std::string> line = readHiddenLine(prompt.toStdString().c_str());
    if (!line)
        return std::nullopt;
    return QString::fromStdString(*line);
}

UserInterface::Answer TerminalUserInterface::ask(Question question, const QString& text, bool withCancel)
{
    endProgressLine();
    if (question == Question::SmartDelete && smartDelete_ != SmartDeleteMode::Ask) {
        printErr(text);
        const bool yes = smartDelete_ == SmartDeleteMode::Yes;
        printErr(yes ? QStringLiteral("(--smart-delete=yes: Yes)") : QStringLiteral("(--smart-delete=no: No)"));
        return yes ? Answer::Yes : Answer::No;
    }
    if (question == Question::UploadOffer && dryRun_) {
        printErr(text);
        printErr(QStringLiteral("(--dry-run: No)"));
        return Answer::No;
    }
    if (canAsk_)
        return askOnTerminal(text, withCancel);
    printErr(text);
    printErr(QStringLiteral("(no terminal to answer on: the run stops here)"));
    answerNeeded_ = true;
    return withCancel ? Answer::Cancel : Answer::No;
}

UserInterface::Answer TerminalUserInterface::askOnTerminal(const QString& text, bool withCancel)
{
    const QString choices
        = withCancel ? QStringLiteral("[y]es, [n]o or [c]ancel? ") : QStringLiteral("[y]es or [n]o? ");
    printErr(text);
    for (;;) {
        std::cerr << choices.toStdString() << std::flush;
        const std::optional<std::string> line = readLine();
        if (!line) {
            answerNeeded_ = true;
            return withCancel ? Answer::Cancel : Answer::No;
        }
        const QString answer = QString::fromStdString(*line).trimmed().toLower();
        if (answer == QLatin1String("y") || answer == QLatin1String("yes"))
            return Answer::Yes;
        if (answer == QLatin1String("n") || answer == QLatin1String("no"))
            return Answer::No;
        if (withCancel && (answer == QLatin1String("c") || answer == QLatin1String("cancel")))
            return Answer::Cancel;
    }
}

bool TerminalUserInterface::promptPassword(const PasswordRequest& request, const PasswordCheck& check)
{
    endProgressLine();
    if (canAsk_)
        return promptOnTerminal(request, check);
    // No one to type: the saved password is the only answer there is.
    if (request.savedPassword.isEmpty())
        return false;
    return check(request.savedPassword, true) == PasswordVerdict::Accepted;
}

bool TerminalUserInterface::promptOnTerminal(const PasswordRequest& request, const PasswordCheck& check)
{
    printErr(QStringLiteral("Password Required: ")
        + QString(request.description).replace(QLatin1Char('\n'), QStringLiteral(" - ")));
    for (;;) {
        const std::optional<std::string> line
            = readHiddenLine(request.savedPassword.isEmpty() ? "Password: " : "Password (Enter for the saved one): ");
        if (!line)
            return false;
        QString entry = QString::fromStdString(*line);
        bool save = !request.savedPassword.isEmpty();
        if (entry.isEmpty() && !request.savedPassword.isEmpty()) {
            entry = request.savedPassword;
        } else if (request.canSavePassword) {
            std::cerr << "Save this password in the keyring? [y/N] " << std::flush;
            const std::optional<std::string> answer = readLine();
            const QString text = QString::fromStdString(answer.value_or(std::string())).trimmed().toLower();
            save = text == QLatin1String("y") || text == QLatin1String("yes");
        }
        switch (check(entry, save)) {
        case PasswordVerdict::Accepted:
            return true;
        case PasswordVerdict::Refused:
            return true;
        case PasswordVerdict::TryAgain:
            break;
        }
    }
}

void TerminalUserInterface::showProgress(std::int64_t count, std::int64_t total, const QString& caption)
{
    if (!showsProgress_)
        return;
    if (total > 0)
        lastTotal_ = total;
    const auto now = std::chrono::steady_clock::now();
    const bool edge = count <= 0 || count >= lastTotal_;
    if (!edge && now - lastDrawn_ < kProgressInterval)
        return;
    lastDrawn_ = now;
    // A blanked strip between passes: nothing worth a line.
    if (count <= 0 && caption.isEmpty()) {
        if (progressLineOpen_)
            std::cerr << "\r\x1b[K" << std::flush;
        progressLineOpen_ = false;
        return;
    }

    const std::int64_t shown = std::min(std::max<std::int64_t>(count, 0), lastTotal_);
    const int filled = static_cast<int>(shown * kBarWidth / lastTotal_);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(kBarWidth, '.');
    std::string line("\r[");
    line.append(bar).append("] ").append(caption.toStdString());
    if (count > 0)
        line.append(" ").append(std::to_string(shown)).append("/").append(std::to_string(lastTotal_));
    // Clear what a longer earlier line left behind.
    std::cerr << line << "\x1b[K" << std::flush;
    progressLineOpen_ = true;
}

} // namespace corvane::cli
