#pragma once

#include <QString>

#include <chrono>
#include <cstdint>

namespace corvane {

class UserInterface;

// What the wizard's strip says during a remote step. The step's own caption
// ("Connecting to ftp.example.org ... (Escape cancels)", "Downloading
// appt.bak 4096 bytes") shows until the server has kept the step waiting for
// a second; from then on the strip counts the wait, once a second:
// "Waiting for the server ... 8 s (Escape cancels)". When the server
// answers again the step's caption comes back. Nothing is drawn over the
// view's own word after a cancel. At the end of the step a caption of the
// wait (connecting or counting) is taken off the strip; a transfer blanks
// the strip itself when it ends.
class RemoteWaitStrip {
public:
    // The step's caption of a wait that ends with the step.
    void showWaitCaption(UserInterface& ui, const QString& caption);
    // Transfer progress, drawn as it comes.
    void showTransfer(UserInterface& ui, std::int64_t count, std::int64_t total, const QString& caption);
    // How long the server has kept the step waiting, about every 50 ms.
    void waited(UserInterface& ui, std::chrono::steady_clock::duration quiet);
    // The step is over: the strip keeps no caption of its wait.
    void stepEnded(UserInterface& ui);

private:
    void draw(UserInterface& ui, std::int64_t count, std::int64_t total, const QString& caption);

    // the step's caption, drawn again when the server answers after a count
    std::int64_t count_ = 0;
    std::int64_t total_ = 1;
    QString caption_;
    bool captionOfWait_ = false; // caption_ goes with the step
    std::chrono::seconds counted_ { 0 }; // the count on the strip; 0: none
};

} // namespace corvane
