#include "secondary/RemoteWaitStrip.h"

#include "base/UserInterface.h"

namespace corvane {

namespace {

QString countText(std::chrono::seconds waited)
{
    return QStringLiteral("Waiting for the server ... %1 s (Escape cancels)").arg(waited.count());
}

} // namespace

void RemoteWaitStrip::showWaitCaption(UserInterface& ui, const QString& caption)
{
    captionOfWait_ = true;
    draw(ui, 0, 1, caption);
}

void RemoteWaitStrip::showTransfer(UserInterface& ui, std::int64_t count, std::int64_t total, const QString& caption)
{
    captionOfWait_ = false;
    draw(ui, count, total, caption);
}

void RemoteWaitStrip::waited(UserInterface& ui, std::chrono::steady_clock::duration quiet)
{
    if (ui.cancelRequested())
        return; // the view says the step is being cancelled
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(quiet);
    if (seconds < std::chrono::seconds(1)) {
        if (counted_ > std::chrono::seconds(0))
            draw(ui, count_, total_, caption_); // the server answered: back to what the step is doing
        return;
    }
    if (seconds == counted_)
        return;
    ui.showProgress(0, 1, countText(seconds));
    counted_ = seconds;
}

void RemoteWaitStrip::stepEnded(UserInterface& ui)
{
    if (captionOfWait_ || counted_ > std::chrono::seconds(0))
        ui.showProgress(0, 1, QString());
    *this = RemoteWaitStrip();
}

void RemoteWaitStrip::draw(UserInterface& ui, std::int64_t count, std::int64_t total, const QString& caption)
{
    count_ = count;
    total_ = total;
    caption_ = caption;
    counted_ = std::chrono::seconds(0);
    ui.showProgress(count, total, caption);
}

} // namespace corvane
