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

TEST(CColorSchemes, EverySchemeHasItsStops)
{
    const std::pair<int, const char*> kSchemes[] = {
        {1, "0g 599g 600o 899o 900r 1000r"},
        {2, "0r 199r 200o 399o 400g 887g 888o 943o 944r 1000r"},
        {3, "0l 1000l"},
        {4, "0b 1000b"},
        {5, "0r 199r 200o 399o 400g 687g 688o 943o 944r 1000r"},
        {6, "0g 694g 695o 864o 865r 1000r"},
        {7, "0g 749g 750o 1000o"},
        {8, "0g 699g 700o 1000o"},
        {9, "0g 299g 300o 499o 500r 1000r"},
        {10, "0r 349r 350o 499o 500g 1000g"},
        {11, "0b 1000b"},
        {12, "0r 199r 200o 399o 400g 587g 588o 643o 644r 1000r"},
        {CColorSchemes::kScheme5Amber, "0r 199r 200a 399a 400g 687g 688a 943a 944r 1000r"},
    };
    for (const auto& [number, stops] : kSchemes)
        EXPECT_EQ(CColorSchemes::scheme(number), parse(stops)) << "scheme " << number;
    EXPECT_TRUE(CColorSchemes::scheme(0).isEmpty());
    EXPECT_TRUE(CColorSchemes::scheme(13).isEmpty());
}
