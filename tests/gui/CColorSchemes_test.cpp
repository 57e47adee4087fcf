#include "gui/CColorSchemes.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// g green, o orange, r red, b blue, l light blue, a amber.
QColor colorOf(QChar c)
{
    switch (c.toLatin1()) {
    case 'g': return QColor(0, 255, 40);
    case 'o': return QColor(255, 120, 0);
    case 'r': return QColor(255, 40, 0);
    case 'b': return QColor(0, 0, 255);
    case 'l': return QColor(0, 40, 255);
    case 'a': return QColor(255, 170, 23);
    default: return QColor();
    }
}

// "0g 599g 600o": stop positions with their colours.
CThinHorizontalSlider::ColorStops parse(const char* text)
{
    CThinHorizontalSlider::ColorStops stops;
    for (const QString& stop : QString::fromLatin1(text).split(' '))
        stops.append({stop.chopped(1).toDouble(), colorOf(stop.back())});
    return stops;
}

} // namespace

// Every scheme colours the whole track: its stops rise from 0 to 1000, in
// the scheme's few named colours, each colour band a hard edge (the next
// colour begins one step after the last stop of the one before).
TEST(CColorSchemes, EverySchemeCoversTheTrackInNamedBands)
{
    const QList<QColor> named = {colorOf('g'), colorOf('o'), colorOf('r'), colorOf('b'), colorOf('l'), colorOf('a')};
    for (int number = 1; number <= 12; ++number) {
        SCOPED_TRACE(number);
        const CThinHorizontalSlider::ColorStops stops = CColorSchemes::scheme(number);
        ASSERT_GE(stops.size(), 2);
        EXPECT_EQ(stops.front().first, 0);
        EXPECT_EQ(stops.back().first, 1000);
        for (int i = 0; i < stops.size(); ++i) {
            EXPECT_TRUE(named.contains(stops[i].second)) << i;
            if (i == 0)
                continue;
            EXPECT_GT(stops[i].first, stops[i - 1].first) << i;
            if (stops[i].second != stops[i - 1].second)
                EXPECT_EQ(stops[i].first, stops[i - 1].first + 1) << "soft edge at stop " << i;
        }
    }
    // The amber scheme is scheme 5 with amber for orange.
    CThinHorizontalSlider::ColorStops amber = CColorSchemes::scheme(5);
    for (auto& stop : amber)
        if (stop.second == colorOf('o'))
            stop.second = colorOf('a');
    EXPECT_EQ(CColorSchemes::scheme(CColorSchemes::kScheme5Amber), amber);
    EXPECT_EQ(CColorSchemes::scheme(2), parse("0r 199r 200o 399o 400g 887g 888o 943o 944r 1000r"));
    EXPECT_TRUE(CColorSchemes::scheme(0).isEmpty());
    EXPECT_TRUE(CColorSchemes::scheme(13).isEmpty());
}
