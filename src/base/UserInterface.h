#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace corvane {

// Everything the core says to or asks of the person at the keyboard. The Qt
// wizard answers with dialogs, corvane-cli with the terminal, tests with a
// script. Every message is titled "Corvane"; a question's default answer
// is always the one that changes nothing.
// What a question is about. Views and programs that answer for the person
// (corvane-cli, tests) go by this, never by the question's text.
enum class Question {
    SmartDelete, // enable Smart Delete for pairs synchronised before
    UploadOffer, // an FTP directory lacks the backup: upload the primary's data?
    MassDeletion, // a run would empty or mostly delete a data set's side: go on?
    UndecidedConflicts, // records changed differently on both sides, none chosen: let the newer side win?
};

// A message a view may answer by what it is rather than by its text.
enum class Notice {
    NoDataSelected, // the window's advice to tick a data set and click NEXT
};

class UserInterface {
public:
    enum class Answer { Yes, No, Cancel };
    enum class PasswordVerdict { Accepted, TryAgain, Refused };
    // Called by the prompt for each entry: the core compares, shows
    // "Invalid Password" itself and counts wrong attempts.
    using PasswordCheck = std::function<PasswordVerdict(const QString& entry, bool savePassword)>;

    struct PasswordRequest {
        QString description; // heading, line break, data-set caption
        QString savedPassword; // pre-fills the entry box; empty for none
        bool canSavePassword; // false when no keyring can be reached
    };

    virtual ~UserInterface() = default;

    // A message with an OK button.
    virtual void showMessage(const QString& text) = 0;
    // A message known by what it is: shown as any other, unless the view
    // has something better to do with it.
    virtual void showNotice(Notice, const QString& text) { showMessage(text); }
    // Yes/No, or Yes/No/Cancel when withCancel.
    virtual Answer ask(Question question, const QString& text, bool withCancel) = 0;
    // Shows the password prompt until check answers Accepted or Refused.
    // Returns false when the person closed the prompt (gave up).
    virtual bool promptPassword(const PasswordRequest& request, const PasswordCheck& check) = 0;
    // What a step found that needs no answer, for a view's status line
    // ("Appointments: both files unchanged ..."); a view without one, or one
    // that says it its own way, leaves it out.
    virtual void showStatus(const QString&) { }
    // Progress of a pass: count of total done, with a caption. Called for
    // every item; a view decides how often it actually draws. A total of 0
    // keeps the previous scale.
    virtual void showProgress(std::int64_t count, std::int64_t total, const QString& caption) = 0;
    // A long step starts or ends (hourglass pointer).
    virtual void setBusy(bool) { }
    // Lets a view process its pending events (after each opened pair, during transfers).
    virtual void processEvents() { }
    // The person asked to stop the step under way (a Cancel button, a close
    // request). Long steps look at it between items and end cleanly.
    virtual bool cancelRequested() const { return false; }
};

} // namespace corvane
