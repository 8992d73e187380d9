#include "UiTestSupport.h"

#include "ui/DarkerPalette.h"
#include "ui/HoverButton.h"
#include "ui/Icons.h"
#include "ui/ReadableColour.h"

#include <QSignalSpy>
#include <QtTest>

using corvane::HoverButton;

namespace {

void sendMouse(
    QWidget* target, QEvent::Type type, const QPoint& position, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(position), QPointF(target->mapToGlobal(position)), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void move(QWidget* target, const QPoint& position, Qt::MouseButtons held = Qt::NoButton)
{
    sendMouse(target, QEvent::MouseMove, position, Qt::NoButton, held);
}

} // namespace

class HoverButtonTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<corvane::uitest::IsolatedFolder> folder_;
    std::unique_ptr<QWidget> window_;
    HoverButton* button_ = nullptr;
    int sounds_ = 0;

private slots:
    void init()
    {
        folder_ = std::make_unique<corvane::uitest::IsolatedFolder>();
        window_ = std::make_unique<QWidget>();
        window_->resize(200, 100);
        button_ = new HoverButton(QStringLiteral("&Next"), corvane::Icons::nextArrow(), window_.get());
        button_->setGeometry(20, 20, 81, 33);
        sounds_ = 0;
        button_->setClickSound([this] { ++sounds_; });
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    void cleanup()
    {
        window_.reset();
        folder_.reset();
    }

    void clicksOnlyForAReleaseOverTheButton_data()
    {
        QTest::addColumn<QPoint>("pressAt");
        QTest::addColumn<QPoint>("releaseAt");
        QTest::addColumn<bool>("pressOnButton");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("sounds");
        QTest::newRow("press inside, release inside") << QPoint(40, 16) << QPoint(41, 17) << true << 1 << 1;
        QTest::newRow("press inside, release outside") << QPoint(40, 16) << QPoint(120, 60) << true << 0 << 0;
        QTest::newRow("press outside, release outside") << QPoint(150, 80) << QPoint(160, 85) << false << 0 << 0;
    }

    void clicksOnlyForAReleaseOverTheButton()
    {
        QFETCH(QPoint, pressAt);
        QFETCH(QPoint, releaseAt);
        QFETCH(bool, pressOnButton);
        QFETCH(int, clicks);
        QFETCH(int, sounds);
        QSignalSpy clicked(button_, &HoverButton::Click);

        // Positions are in button coordinates; a press outside goes to the window.
        if (pressOnButton) {
            sendMouse(button_, QEvent::MouseButtonPress, pressAt, Qt::LeftButton, Qt::LeftButton);
            QCOMPARE(button_->edge(), HoverButton::Edge::Sunken);
            sendMouse(button_, QEvent::MouseButtonRelease, releaseAt, Qt::LeftButton, Qt::NoButton);
        } else {
            QTest::mousePress(window_.get(), Qt::LeftButton, {}, pressAt + button_->pos());
            QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, releaseAt + button_->pos());
        }
        QCOMPARE(clicked.count(), clicks);
        QCOMPARE(sounds_, sounds);
        QCOMPARE(button_->edge(), HoverButton::Edge::Flat);
    }

    void disabledButtonNeitherClicksNorHovers()
    {
        QSignalSpy clicked(button_, &HoverButton::Click);
        button_->setEnabled(false);
        QTest::mouseClick(button_, Qt::LeftButton, {}, QPoint(40, 16));
        QTest::mouseMove(button_, QPoint(40, 16));
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(sounds_, 0);
        QCOMPARE(button_->edge(), HoverButton::Edge::Flat);
        QCOMPARE(button_->captionColor(), button_->palette().color(QPalette::Disabled, QPalette::ButtonText));
        QVERIFY(button_->captionColor() != button_->foreColor());
    }

    void hoverRaisesTheEdgeInsideTheStrictLeftAndRightEdges_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("raised");
        QTest::newRow("middle") << QPoint(40, 16) << true;
        QTest::newRow("left column x = 0") << QPoint(0, 16) << false;
        QTest::newRow("top row y = 0") << QPoint(40, 0) << true;
        QTest::newRow("bottom y = height") << QPoint(40, 33) << true;
        QTest::newRow("right x = width") << QPoint(81, 16) << false;
        QTest::newRow("below") << QPoint(40, 40) << false;
    }

    void hoverRaisesTheEdgeInsideTheStrictLeftAndRightEdges()
    {
        QFETCH(QPoint, at);
        QFETCH(bool, raised);
        button_->setHoverColor(QColor(0, 0, 255));
        move(button_, at);
        QCOMPARE(button_->edge(), raised ? HoverButton::Edge::Raised : HoverButton::Edge::Flat);
        QCOMPARE(button_->captionColor(), raised ? QColor(0, 0, 255) : button_->foreColor());
    }

    // The hover colour keeps its hue but reads on a dark face too.
    void hoverCaptionReadsOnADarkFace()
    {
        window_->setPalette(corvane::darkerPalette());
        button_->setHoverColor(QColor(0, 0, 255));
        move(button_, QPoint(40, 16));
        const QColor caption = button_->captionColor();
        const QColor face = button_->palette().color(QPalette::Button);
        QVERIFY2(corvane::contrastRatio(caption, face) >= 4.5, qPrintable(caption.name() + " on " + face.name()));
        QCOMPARE(caption.hslHue(), QColor(0, 0, 255).hslHue());
    }

    // The button Enter presses is framed as a default button, and the
    // keyboard focus shows at once, without a Tab pressed first.
    void defaultLookAndFocusShowWithoutATabFirst()
    {
        const QColor face = button_->palette().color(QPalette::Button);
        button_->clearFocus();
        const QImage plain = button_->grab().toImage();
        QCOMPARE(plain.pixelColor(1, 1), face);
        button_->setDefaultLook(true);
        const QImage framed = button_->grab().toImage();
        QVERIFY(framed.pixelColor(1, 1) != face);
        QVERIFY(corvane::contrastRatio(framed.pixelColor(1, 1), face) >= 3.0);

        window_->activateWindow();
        button_->setFocus(Qt::OtherFocusReason);
        QVERIFY(button_->hasFocus());
        const QImage focused = button_->grab().toImage();
        QVERIFY2(focused != framed, "no focus ring drawn");
    }

    void edgesAreDrawnWhiteOverBlackRaisedAndReversedSunken()
    {
        const auto corners = [this] {
            const QImage image = button_->grab().toImage();
            return std::pair { image.pixelColor(0, 0), image.pixelColor(image.width() - 1, image.height() - 1) };
        };
        const QColor face = button_->palette().color(QPalette::Button);
        QCOMPARE(corners(), std::pair(face, face));

        move(button_, QPoint(40, 16));
        QCOMPARE(corners(), std::pair(QColor(Qt::white), QColor(Qt::black)));

        sendMouse(button_, QEvent::MouseButtonPress, QPoint(40, 16), Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(corners(), std::pair(QColor(Qt::black), QColor(Qt::white)));

        // Moving while held shows the hover look again, as the pointer is over it.
        move(button_, QPoint(42, 16), Qt::LeftButton);
        QCOMPARE(button_->edge(), HoverButton::Edge::Raised);
        sendMouse(button_, QEvent::MouseButtonRelease, QPoint(42, 16), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(corners(), std::pair(face, face));
    }

    void anyMouseButtonSinksButOnlyTheLeftClicks()
    {
        QSignalSpy clicked(button_, &HoverButton::Click);
        sendMouse(button_, QEvent::MouseButtonPress, QPoint(40, 16), Qt::RightButton, Qt::RightButton);
        QCOMPARE(button_->edge(), HoverButton::Edge::Sunken);
        sendMouse(button_, QEvent::MouseButtonRelease, QPoint(40, 16), Qt::RightButton, Qt::NoButton);
        QCOMPARE(button_->edge(), HoverButton::Edge::Flat);
        QCOMPARE(sounds_, 1);
        QCOMPARE(clicked.count(), 0);
    }

    void accessKeyClicksWithoutTheSunkenLookOrSound()
    {
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QSignalSpy clicked(button_, &HoverButton::Click);
        QTest::keyClick(window_.get(), Qt::Key_N, Qt::AltModifier);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(sounds_, 0);
        QCOMPARE(button_->edge(), HoverButton::Edge::Flat);
    }

    void captionStartsRightOfTheSixteenPixelPicture()
    {
        // With the 16-pixel layout the caption starts at x = 20: nothing of
        // the caption's colour may lie left of it, and something right of it.
        button_->setCaption(QStringLiteral("Browse"));
        button_->setPicture(QIcon());
        button_->setForeColor(QColor(255, 0, 0));
        const QImage image = button_->grab().toImage();
        int leftmost = image.width();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).red() > 150 && image.pixelColor(x, y).green() < 100)
                    leftmost = qMin(leftmost, x);
        QVERIFY2(leftmost >= 20 && leftmost < 26, qPrintable(QString::number(leftmost)));
    }
};

QTEST_MAIN(HoverButtonTest)
#include "tst_HoverButton.moc"
