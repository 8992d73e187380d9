#pragma once

#include "CliOptions.h"

#include "base/UserInterface.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace corvane::cli {

// The core's person, on a terminal: messages and questions on standard
// error, answers and passwords from standard input when it is a terminal
// (passwords without echo), a progress bar on standard error when that is a
// terminal. Without a terminal nothing can be asked: the Smart Delete
// question is answered by --smart-delete, a password prompt uses the saved
// password, and any other question stops the run (answerNeeded()).
class TerminalUserInterface : public UserInterface {
public:
    // dryRun: the offer to upload the primary data to an FTP directory that
    // lacks a backup is answered No, since a dry run changes no backup.
    TerminalUserInterface(SmartDeleteMode smartDelete, bool dryRun);

    void showMessage(const QString& text) override;
    void showNotice(Notice notice, const QString& text) override;
    Answer ask(Question question, const QString& text, bool withCancel) override;
    bool promptPassword(const PasswordRequest& request, const PasswordCheck& check) override;
    void showProgress(std::int64_t count, std::int64_t total, const QString& caption) override;

    // Reads a secret (a server password) typed on the terminal without echo;
    // nullopt when no one can type.
    std::optional<QString> askSecret(const QString& prompt);

    // A question came that no one could answer; it was printed.
    bool answerNeeded() const { return answerNeeded_; }
    // Ends a progress line so that the next output starts on its own line.
    void endProgressLine();

private:
    Answer askOnTerminal(const QString& text, bool withCancel);
    bool promptOnTerminal(const PasswordRequest& request, const PasswordCheck& check);

    SmartDeleteMode smartDelete_;
    bool dryRun_;
    bool canAsk_; // standard input is a terminal
    bool showsProgress_; // standard error is a terminal
    bool answerNeeded_ = false;
    bool progressLineOpen_ = false;
    std::int64_t lastTotal_ = 1;
    std::chrono::steady_clock::time_point lastDrawn_ {};
};

} // namespace corvane::cli
