#include "ui/ProgressStrip.h"

#include "ui/Twips.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {
constexpr int StripHeight = 300; // twips
} // namespace

ProgressStrip::ProgressStrip(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(twipsToPixels(StripHeight));
    setAttribute(Qt::WA_OpaquePaintEvent);
    pending_ = new QTimer(this);
    pending_->setSingleShot(true);
    connect(pending_, &QTimer::timeout, this, [this] {
        draw(pendingCall_.count, pendingCall_.total, pendingCall_.caption);
        repaint();
        sinceDrawn_.start();
    });
}

QSize ProgressStrip::sizeHint() const
{
    return { twipsToPixels(7335), twipsToPixels(StripHeight) };
}

void ProgressStrip::ShowProgress(std::int64_t count, std::int64_t total, const QString& caption)
{
    const bool finalState = count <= 0 || (total > 0 && count >= total);
    if (!finalState && sinceDrawn_.isValid() && sinceDrawn_.elapsed() < drawInterval_) {
        // Still remember the scale, so that a later total-0 call uses this pass's.
        if (total > 0)
            scaleWidth_ = static_cast<double>(total);
        pendingCall_ = Call { count, total, caption };
        if (!pending_->isActive())
            pending_->start(static_cast<int>(qMax<qint64>(0, drawInterval_ - sinceDrawn_.elapsed())));
        return;
    }
    pending_->stop();
    draw(count, total, caption);
    repaint();
    sinceDrawn_.start();
}

void ProgressStrip::draw(std::int64_t count, std::int64_t total, const QString& caption)
{
    if (total > 0)
        scaleWidth_ = static_cast<double>(total);
    count_ = count;
    caption_ = caption;
    render();
}

void ProgressStrip::printStatus(const QString& text)
{
    pending_->stop();
    count_ = 0;
    caption_ = text;
    render();
    update();
}

int ProgressStrip::barWidth(std::int64_t count) const
{
    if (count <= 0)
        return 0;
    // Until a pass sets a scale the units are twips, as on any fresh drawing surface.
    const double pixels = scaleWidth_ > 0
        ? std::round(static_cast<double>(count) * width() / scaleWidth_)
        : static_cast<double>(twipsToPixels(static_cast<int>(qMin<std::int64_t>(count, 1 << 20))));
    return static_cast<int>(std::clamp(pixels, 0.0, static_cast<double>(width())));
}

void ProgressStrip::render()
{
    const double ratio = devicePixelRatioF();
    const QSize pixels(qMax(1, static_cast<int>(width() * ratio)), qMax(1, static_cast<int>(height() * ratio)));
    if (image_.size() != pixels) {
        image_ = QImage(pixels, QImage::Format_RGB32);
        image_.setDevicePixelRatio(ratio);
    }
    image_.fill(palette().color(QPalette::Button));

    // The bar in the palette's highlight, the caption over it in the
    // highlighted-text colour: visible on light and dark palettes alike.
    QPainter painter(&image_);
    const int bar = barWidth(count_);
    if (bar > 0)
        painter.fillRect(QRect(0, 0, bar, height()), palette().color(QPalette::Highlight));

    // The caption starts at the left edge, centred on the height of one line.
    painter.setFont(font());
    const int lineHeight = painter.fontMetrics().height();
    const int top = (height() - lineHeight) / 2;
    const QRect line(0, top, width(), lineHeight);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    // A caption longer than the strip ends in an ellipsis, never mid-word,
    // and the whole of it is the strip's tooltip.
    const QString shown = painter.fontMetrics().elidedText(caption_, Qt::ElideRight, width());
    setToolTip(shown == caption_ ? QString() : caption_);
    painter.setClipRect(QRect(bar, 0, width() - bar, height()));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(line, flags, shown);
    if (bar > 0) {
        painter.setClipRect(QRect(0, 0, bar, height()));
        painter.setPen(palette().color(QPalette::HighlightedText));
        painter.drawText(line, flags, shown);
    }
}

void ProgressStrip::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.drawImage(event->rect(), image_,
        QRectF(event->rect().topLeft() * image_.devicePixelRatio(), event->rect().size() * image_.devicePixelRatio()));
}

void ProgressStrip::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The retained image is drawn again in the new colours.
    if (event->type() == QEvent::PaletteChange) {
        render();
        update();
    }
}

void ProgressStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    render();
}

} // namespace corvane
