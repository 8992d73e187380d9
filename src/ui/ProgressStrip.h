#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>

namespace corvane {

// The strip docked along the bottom of the main window: a filled bar with a
// one-line caption over it during long passes, a status line otherwise.
//
// All drawing goes to a retained image that paint events copy to the screen,
// so covering the window loses nothing. Each ShowProgress call sets a
// horizontal scale in which the strip's width spans `total` units; a total
// of 0 (or less) is no scale and keeps the previous one.
class ProgressStrip : public QWidget {
    Q_OBJECT
public:
    // Least time between two drawings of one pass, in milliseconds.
    static constexpr int DefaultDrawInterval = 40;

    explicit ProgressStrip(QWidget* parent = nullptr);

    // Draws the bar and the caption and repaints at once (no other events
    // are processed). Calls for every item of a pass come faster than anyone
    // can read, so between the first and the final state of a pass (count 0,
    // or count >= total) a call draws only when the draw interval has passed
    // since the last drawing.
    void ShowProgress(std::int64_t count, std::int64_t total = 0, const QString& caption = QString());
    // The status-line use: clears the strip and prints text at the left,
    // without a bar; it shows at the next repaint.
    void printStatus(const QString& text);

    void setDrawInterval(int milliseconds) { drawInterval_ = milliseconds; }

    // Units the full width stands for; 0 until a pass has set a scale.
    double scaleWidth() const { return scaleWidth_; }
    // Pixels of the bar for count in the current scale, clipped to the strip.
    int barWidth(std::int64_t count) const;
    // The caption currently drawn.
    QString caption() const { return caption_; }
    // The retained image as the screen shows it.
    const QImage& image() const { return image_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void draw(std::int64_t count, std::int64_t total, const QString& caption);
    void render();

    QImage image_;
    double scaleWidth_ = 0;
    std::int64_t count_ = 0;
    QString caption_;
    QElapsedTimer sinceDrawn_;
    // A call skipped as too soon after the last drawing is drawn when the
    // interval is over, unless a later one comes first: a transfer that
    // stalls right after a skipped call still shows how far it got.
    QTimer* pending_ = nullptr;
    struct Call {
        std::int64_t count;
        std::int64_t total;
        QString caption;
    };
    Call pendingCall_ {};
    int drawInterval_ = DefaultDrawInterval;
};

} // namespace corvane
