#include "ui/HoverButton.h"

#include "ui/ReadableColour.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace corvane {

namespace {
constexpr int PictureLeft = 2;
constexpr int TextFlags = Qt::TextWordWrap | Qt::TextShowMnemonic;
} // namespace

HoverButton::HoverButton(QWidget* parent)
    : HoverButton(QStringLiteral("Caption"), QIcon(), parent)
{
}

HoverButton::HoverButton(const QString& caption, const QIcon& picture, QWidget* parent)
    : QAbstractButton(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setText(caption);
    setIcon(picture);
    connect(this, &QAbstractButton::clicked, this, &HoverButton::Click);
}

void HoverButton::setCaption(const QString& caption)
{
    setText(caption);
    update();
}

QColor HoverButton::foreColor() const
{
    return foreColor_.isValid() ? foreColor_ : palette().color(QPalette::Active, QPalette::ButtonText);
}

void HoverButton::setForeColor(const QColor& colour)
{
    foreColor_ = colour;
    update();
}

void HoverButton::setPicture(const QIcon& picture)
{
    setIcon(picture);
    update();
}

void HoverButton::setPicAlignment(PicAlignment alignment)
{
    picAlignment_ = alignment;
    update();
}

void HoverButton::setIconSpacing(int spacing)
{
    iconSpacing_ = spacing;
    update();
}

void HoverButton::setDefaultLook(bool on)
{
    if (defaultLook_ == on)
        return;
    defaultLook_ = on;
    update();
}

QColor HoverButton::captionColor() const
{
    if (!isEnabled())
        return palette().color(QPalette::Disabled, QPalette::ButtonText);
    // The hover colour as dark or light as it takes to read on this face.
    return hovering_ ? readableOn(hoverColor_, { palette().color(QPalette::Active, QPalette::Button) }) : foreColor();
}

QSize HoverButton::sizeHint() const
{
    const QSize caption = fontMetrics().size(Qt::TextShowMnemonic, text());
    return { captionLeft() + caption.width() + 8, qMax(pictureSize(), caption.height()) + 8 };
}

int HoverButton::captionLeft() const
{
    if (picAlignment_ == PicAlignment::Top)
        return 0;
    return iconSpacing_ != 0 ? 20 : 36;
}

bool HoverButton::isOver(const QPoint& position) const
{
    return position.x() > 0 && position.x() < width() && position.y() >= 0 && position.y() <= height();
}

void HoverButton::setLook(Edge edge, bool hovering)
{
    if (edge == edge_ && hovering == hovering_)
        return;
    edge_ = edge;
    hovering_ = hovering;
    update();
}

void HoverButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int size = pictureSize();

    // The picture, unscaled at its design size.
    if (!icon().isNull()) {
        const QPoint at = picAlignment_ == PicAlignment::Top ? QPoint((width() - size) / 2, 0)
                                                             : QPoint(PictureLeft, (height() - size) / 2);
        icon().paint(
            &painter, QRect(at, QSize(size, size)), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }

    // The caption: measured with word wrapping, then centred vertically (or
    // set on the bottom edge when the picture is on top).
    QRect box(captionLeft(), 0, width() - captionLeft(), height());
    const QRect measured = painter.fontMetrics().boundingRect(box, TextFlags | Qt::AlignLeft, text());
    int alignment = Qt::AlignLeft;
    if (picAlignment_ == PicAlignment::Top) {
        box.setTop(height() - measured.height());
        alignment = Qt::AlignHCenter;
    } else {
        box.setTop(qRound((height() - measured.height()) / 2.0));
    }
    box.setBottom(height());
    painter.setPen(captionColor());
    painter.drawText(box, TextFlags | alignment | Qt::AlignTop, text());

    // The one-pixel edge: white over black when raised, the reverse when sunken.
    if (edge_ != Edge::Flat) {
        const QColor first = edge_ == Edge::Raised ? Qt::white : Qt::black;
        const QColor second = edge_ == Edge::Raised ? Qt::black : Qt::white;
        const int w = width() - 1;
        const int h = height() - 1;
        painter.setPen(first);
        painter.drawLine(0, 0, w, 0);
        painter.drawLine(0, 0, 0, h);
        painter.setPen(second);
        painter.drawLine(w, 1, w, h);
        painter.drawLine(0, h, w, h);
    }

    // The button Enter presses: a frame in the selection colour, read at
    // 3:1 or more against the face, as a dialog's default button has.
    if (defaultLook_ && isEnabled()) {
        const QColor face = palette().color(QPalette::Active, QPalette::Button);
        QColor frame = palette().color(QPalette::Active, QPalette::Highlight);
        if (contrastRatio(frame, face) < 3.0)
            frame = readableOn(frame, { face });
        painter.setPen(QPen(frame, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }

    // The focus ring from the first moment, not only once Tab was pressed:
    // a keyboard user must see where Space and Enter go.
    // Dotted in the caption's own colour, so it reads wherever the caption does.
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Active, QPalette::ButtonText), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(3, 3, -4, -4));
    }
}

void HoverButton::mouseMoveEvent(QMouseEvent* event)
{
    const bool over = isOver(event->position().toPoint());
    setLook(over ? Edge::Raised : Edge::Flat, over);
    QAbstractButton::mouseMoveEvent(event);
}

void HoverButton::mousePressEvent(QMouseEvent* event)
{
    // Any mouse button sinks the edge; the caption keeps its colour.
    setLook(Edge::Sunken, hovering_);
    if (event->button() == Qt::LeftButton)
        QAbstractButton::mousePressEvent(event);
    else
        event->accept();
}

void HoverButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the button belongs to nobody: no sound, no click.
    if (isOver(event->position().toPoint()) && clickSound_)
        clickSound_();
    setLook(Edge::Flat, false);
    if (event->button() == Qt::LeftButton)
        QAbstractButton::mouseReleaseEvent(event);
    else
        event->accept();
}

void HoverButton::leaveEvent(QEvent* event)
{
    if (!isDown())
        setLook(Edge::Flat, false);
    QAbstractButton::leaveEvent(event);
}

void HoverButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        setLook(Edge::Flat, false);
    QAbstractButton::changeEvent(event);
}

void HoverButton::keyPressEvent(QKeyEvent* event)
{
    // Enter presses the button that has the focus, as Space does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (isEnabled())
            click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

bool HoverButton::event(QEvent* event)
{
    // The access key clicks at once, without the pressed look of animateClick().
    if (event->type() == QEvent::Shortcut) {
        if (isEnabled())
            click();
        return true;
    }
    return QAbstractButton::event(event);
}

} // namespace corvane
