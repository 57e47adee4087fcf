// The histogram of a preview picture, and how the zoom walks its levels.
#include "gui/CHistogramWidget.h"
#include "gui/CPreviewHistogram.h"
#include "gui/CPreviewZoom.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

TEST(CPreviewHistogram, CountsEveryPixelOfAKnownPicture)
{
    // Three bands of 4 x 10, 6 x 10 and 10 x 10 pixels, in a format that
    // must be converted.
    QImage picture(20, 10, QImage::Format_RGB888);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 4, 10, QColor(0, 0, 0));
    painter.fillRect(4, 0, 6, 10, QColor(255, 128, 1));
    painter.fillRect(10, 0, 10, 10, QColor(10, 20, 31));
    painter.end();

    const CPreviewHistogram h = CPreviewHistogram::of(picture);
    EXPECT_EQ(h.pixels(), 200);
    struct Bin
    {
        CPreviewHistogram::Channel channel;
        int value;
        quint32 count;
    };
    const Bin bins[] = {
        {CPreviewHistogram::Red, 0, 40},    {CPreviewHistogram::Red, 255, 60},   {CPreviewHistogram::Red, 10, 100},
        {CPreviewHistogram::Green, 128, 60}, {CPreviewHistogram::Green, 20, 100}, {CPreviewHistogram::Blue, 1, 60},
        {CPreviewHistogram::Blue, 31, 100},
        // Luma truncates the mean: (255 + 128 + 1) / 3 = 128, (10 + 20 + 31) / 3 = 20.33.
        {CPreviewHistogram::Luma, 0, 40},   {CPreviewHistogram::Luma, 128, 60},  {CPreviewHistogram::Luma, 20, 100},
    };
    for (const Bin& b : bins)
        EXPECT_EQ(h.count(b.channel, b.value), b.count) << b.channel << " " << b.value;
    for (int channel = 0; channel < CPreviewHistogram::kChannels; ++channel) {
        quint64 sum = 0;
        for (int v = 0; v < CPreviewHistogram::kBins; ++v)
            sum += h.count(CPreviewHistogram::Channel(channel), v);
        EXPECT_EQ(sum, 200u) << channel;
    }
    EXPECT_EQ(h.largest(), 100u);
    // Black and white are left out of the scale of the drawing.
    EXPECT_EQ(h.largest(1, 254), 100u);
    EXPECT_EQ(h.largest(0, 0), 40u);

    EXPECT_TRUE(CPreviewHistogram::of(QImage()).isEmpty());

    // The widget draws what it was given, in grey and the three colours.
    CHistogramWidget widget;
    widget.resize(widget.sizeHint());
    widget.setHistogram(h);
    EXPECT_EQ(widget.histogram(), h);
    const QImage drawn = widget.grab().toImage();
    bool reddish = false;
    for (int y = 0; y < drawn.height() && !reddish; ++y)
        for (int x = 0; x < drawn.width() && !reddish; ++x) {
            const QColor c = drawn.pixelColor(x, y);
            reddish = c.red() > 150 && c.green() < 120 && c.blue() < 120;
        }
    EXPECT_TRUE(reddish);
}

// Fit is a stop of its own between the levels around it; the ends stay put;
// 100% is one picture pixel per screen pixel at any device pixel ratio.
TEST(CPreviewZoom, WalksTheLevelsWithFitAmongThem)
{
    CPreviewZoom zoom;
    zoom.setFitScale(0.3);
    EXPECT_TRUE(zoom.isFit());
    EXPECT_EQ(zoom.label(), "Fit");
    EXPECT_EQ(zoom.scale(), 0.3);
    EXPECT_TRUE(zoom.zoomIn());
    EXPECT_EQ(zoom.label(), "33.3%");
    EXPECT_TRUE(zoom.zoomOut());
    EXPECT_EQ(zoom.label(), "Fit");
    EXPECT_TRUE(zoom.zoomOut());
    EXPECT_EQ(zoom.label(), "25%");
    EXPECT_TRUE(zoom.actualPixels());
    EXPECT_EQ(zoom.scale(), 1.0);
    EXPECT_FALSE(zoom.actualPixels());
    zoom.setPixelRatio(2);
    EXPECT_EQ(zoom.scale(), 0.5);
    EXPECT_EQ(zoom.label(), "100%");

    // Fit equal to a level is that level's stop.
    zoom.setPixelRatio(1);
    zoom.setFitScale(0.5);
    EXPECT_TRUE(zoom.fit());
    EXPECT_FALSE(zoom.fit());
    EXPECT_TRUE(zoom.zoomIn());
    EXPECT_EQ(zoom.label(), "66.7%");
    EXPECT_TRUE(zoom.zoomOut());
    EXPECT_EQ(zoom.label(), "50%");
    EXPECT_TRUE(zoom.zoomOut());
    EXPECT_EQ(zoom.label(), "33.3%");

    // The ends, and Fit beyond them.
    for (double fit : {0.001, 0.3, 80.0}) {
        SCOPED_TRACE(fit);
        zoom.setFitScale(fit);
        zoom.fit();
        int steps = 0;
        while (zoom.zoomOut())
            ++steps;
        EXPECT_EQ(zoom.label(), fit < 0.01 ? "Fit" : "1%");
        EXPECT_EQ(steps, fit < 0.01 ? 0 : fit < 1 ? 11 : 30);
        while (zoom.zoomIn())
            ++steps;
        EXPECT_EQ(zoom.label(), fit > 50 ? "Fit" : "5000%");
        EXPECT_FALSE(zoom.zoomIn());
    }
}
