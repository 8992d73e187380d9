/*
 * Checks ProgressStrip, which paints a retained image holding its bar and caption.
 * ShowProgress(count, total, caption) makes the bar count/total of the width, held between none
 * and the full width; a total of zero keeps the previous scale. setDrawInterval limits redraws
 * within a pass, while a pass's first and final states are still drawn, and printStatus shows text
 * with no bar. Pixel counts are read from strip.image() and compared with the palette's highlight
 * colour.
 */
#include "UiTestSupport.h"

#include "ui/ProgressStrip.h"

#include <QtTest>

using corvane::ProgressStrip;

namespace {

// Pixels of the bar colour along the strip's top row (no caption reaches it).
// The bar is the palette's highlight, which stands out from the button face
// on light and dark palettes (the light colour it once used hardly did).
int barPixels(const ProgressStrip& strip)
{
    const QImage& image = strip.image();
    const QColor bar = strip.palette().color(QPalette::Highlight);
    int pixels = 0;
    // Only row 0 is scanned, and only exact matches count.
    for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, 0) == bar)
            ++pixels;
    return pixels;
}

} // namespace

class ProgressStripTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<corvane::uitest::IsolatedFolder> folder_;
    std::unique_ptr<ProgressStrip> strip_;

private slots:
    void init()
    {
        folder_ = std::make_unique<corvane::uitest::IsolatedFolder>();
        strip_ = std::make_unique<ProgressStrip>();
        // At a width of 400, bar widths are easy to read: 1 of 4 gives 100 pixels.
        strip_->resize(400, strip_->height());
        strip_->show();
        QVERIFY(QTest::qWaitForWindowExposed(strip_.get()));
        // If the highlight matched the button face, the counts could not tell bar from background.
        QVERIFY(strip_->palette().color(QPalette::Highlight) != strip_->palette().color(QPalette::Button));
    }

    void cleanup()
    {
        strip_.reset();
        folder_.reset();
    }

    void barCoversCountOverTotalOfTheWidth_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("pixels");
        QTest::newRow("1 of 4 fills a quarter") << qint64(1) << qint64(4) << 100;
        QTest::newRow("3 of 4") << qint64(3) << qint64(4) << 300;
        QTest::newRow("1 of 1 fills all") << qint64(1) << qint64(1) << 400;
        QTest::newRow("count above total fills all") << qint64(9) << qint64(4) << 400;
        QTest::newRow("count 0 draws no bar") << qint64(0) << qint64(4) << 0;
        QTest::newRow("negative count draws no bar") << qint64(-3) << qint64(4) << 0;
        // Counts of this size are qint64: 250000 of 1000000 is a quarter, 100 pixels.
        QTest::newRow("a million records") << qint64(250000) << qint64(1000000) << 100;
    }

    void barCoversCountOverTotalOfTheWidth()
    {
        QFETCH(qint64, count);
        QFETCH(qint64, total);
        QFETCH(int, pixels);
        strip_->ShowProgress(count, total, QString());
        // The computed width and the drawn pixels must agree.
        QCOMPARE(strip_->barWidth(count), pixels);
        QCOMPARE(barPixels(*strip_), pixels);
    }

    void totalZeroKeepsThePreviousScale()
    {
        // An interval of 0 draws every call, so the second one is seen.
        strip_->setDrawInterval(0);
        strip_->ShowProgress(1, 4, QStringLiteral("Scanning Primary Database(s)..."));
        strip_->ShowProgress(2, 0, QStringLiteral("Downloading appt.bak 2 bytes"));
        // After 2 of 0 the scale stays 4, so the bar is 2/4 of 400 = 200 pixels.
        QCOMPARE(strip_->scaleWidth(), 4.0);
        QCOMPARE(barPixels(*strip_), 200);
        QCOMPARE(strip_->caption(), QStringLiteral("Downloading appt.bak 2 bytes"));
    }

    void drawsTheFirstAndFinalStateOfAPassAndSkipsCallsBetween()
    {
        // An interval no test run can reach: every call between the first
        // and the final state of the pass is skipped.
        strip_->setDrawInterval(3'600'000);
        strip_->ShowProgress(0, 1, QStringLiteral("Scanning"));
        for (qint64 row = 1; row < 100; ++row)
            strip_->ShowProgress(row, 100, QStringLiteral("Performing Record Sync now..."));
        // None of rows 1 to 99 was drawn: no bar yet, and the caption is still the first one.
        QCOMPARE(barPixels(*strip_), 0);
        QCOMPARE(strip_->caption(), QStringLiteral("Scanning"));
        // Count equal to total is the final state, drawn at once: the full 400.
        strip_->ShowProgress(100, 100, QStringLiteral("Performing Record Sync now..."));
        QCOMPARE(barPixels(*strip_), 400);
        // The first state of a new pass is drawn despite the interval.
        strip_->ShowProgress(0, 1, QStringLiteral("Complete"));
        QCOMPARE(barPixels(*strip_), 0);
        QCOMPARE(strip_->caption(), QStringLiteral("Complete"));
    }

    void captionIsPrintedAtTheLeftAndTheScreenShowsTheRetainedImage()
    {
        strip_->ShowProgress(0, 1, QStringLiteral("Complete"));
        const QImage image = strip_->image();
        const QColor text = strip_->palette().color(QPalette::WindowText);
        // Starts at the width, so if no text pixel is found the check fails.
        int leftmost = image.width();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == text)
                    leftmost = qMin(leftmost, x);
        QVERIFY2(leftmost < 4, qPrintable(QString::number(leftmost)));
        // Covered and uncovered: what the screen shows comes from the image.
        strip_->hide();
        // Hiding and showing forces a repaint; the grab is compared with the retained image, both
        // in RGB32 so that only pixels count.
        strip_->show();
        QCOMPARE(strip_->grab().toImage().convertToFormat(QImage::Format_RGB32),
            image.convertToFormat(QImage::Format_RGB32));
    }

    void statusTextShowsWithoutABar()
    {
        strip_->ShowProgress(2, 4, QStringLiteral("Scanning"));
        // Called after 2 of 4 and removes the bar.
        strip_->printStatus(QStringLiteral("05-Mar-01 Dentist"));
        QCOMPARE(barPixels(*strip_), 0);
        QCOMPARE(strip_->caption(), QStringLiteral("05-Mar-01 Dentist"));
    }
};

QTEST_MAIN(ProgressStripTest)
#include "tst_ProgressStrip.moc"
