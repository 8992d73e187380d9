#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QIcon>

#include <functional>

namespace corvane {

// The program's own push button: flat at rest (background, a small picture
// at the left and the caption), a one-pixel raised edge and the caption in
// the hover colour while the pointer is over it, a sunken edge while a mouse
// button is held on it. `Click` (and QAbstractButton::clicked) fire only for
// a release over the button, or for its access key ("&N" in the caption),
// which clicks without the sunken look. With the keyboard focus, Space and
// Enter click it. A disabled button draws its caption
// in the grey-text colour and takes no mouse input.
class HoverButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Edge { Flat, Raised, Sunken };
    enum class PicAlignment { Left = 0, Top = 1 };

    explicit HoverButton(QWidget* parent = nullptr);
    HoverButton(const QString& caption, const QIcon& picture, QWidget* parent = nullptr);

    QString caption() const { return text(); }
    void setCaption(const QString& caption);
    QColor foreColor() const;
    void setForeColor(const QColor& colour);
    QColor hoverColor() const { return hoverColor_; }
    void setHoverColor(const QColor& colour) { hoverColor_ = colour; }
    QIcon picture() const { return icon(); }
    void setPicture(const QIcon& picture);
    PicAlignment picAlignment() const { return picAlignment_; }
    void setPicAlignment(PicAlignment alignment);
    // Non-zero: a 16-pixel picture with the caption from x = 20; zero: 32 and 36.
    int iconSpacing() const { return iconSpacing_; }
    void setIconSpacing(int spacing);

    // Drawn as the window's default button: the one Enter presses.
    bool defaultLook() const { return defaultLook_; }
    void setDefaultLook(bool on);

    // The edge as drawn now, and the caption's colour (for tests and views).
    Edge edge() const { return edge_; }
    QColor captionColor() const;

    // What the release of a press plays. The desktops this program runs on
    // offer no "menu command" sound event to it, so the default is silence.
    void setClickSound(std::function<void()> sound) { clickSound_ = std::move(sound); }

    QSize sizeHint() const override;

signals:
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    int pictureSize() const { return iconSpacing_ != 0 ? 16 : 32; }
    int captionLeft() const;
    // The pointer counts as over the button strictly inside its left and
    // right edges and inclusively at its top and bottom.
    bool isOver(const QPoint& position) const;
    void setLook(Edge edge, bool hovering);

    QColor foreColor_;
    QColor hoverColor_ { 0, 0, 255 };
    bool defaultLook_ = false;
    PicAlignment picAlignment_ = PicAlignment::Left;
    int iconSpacing_ = 1;
    Edge edge_ = Edge::Flat;
    bool hovering_ = false;
    std::function<void()> clickSound_;
};

} // namespace corvane
