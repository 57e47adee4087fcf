/*
 * Turns a scheme number into colour stops, which pair positions from 0 to 1000 with colours. Small
 * helpers build the shapes that recur, and scheme() supplies their thresholds. A colour change is
 * written as two stops one unit apart, so the colours meet within that unit.
 */
#include "gui/CColorSchemes.h"

const QColor CColorSchemes::kGreen(0, 255, 40);
const QColor CColorSchemes::kOrange(255, 120, 0);
const QColor CColorSchemes::kRed(255, 40, 0);
const QColor CColorSchemes::kBlue(0, 0, 255);
const QColor CColorSchemes::kLightBlue(0, 40, 255);
const QColor CColorSchemes::kAmber(255, 170, 23);

namespace {

using Stops = CThinHorizontalSlider::ColorStops;

// Green up to a point, orange up to another, red to the end.
Stops greenOrangeRed(double orangeFrom, double redFrom)
{
    // Scheme 1 passes 600 and 900: green from 0 to 599, orange from 600 to 899, red from 900.
    return {{0, CColorSchemes::kGreen},          {orangeFrom - 1, CColorSchemes::kGreen},
            {orangeFrom, CColorSchemes::kOrange}, {redFrom - 1, CColorSchemes::kOrange},
            {redFrom, CColorSchemes::kRed},       {1000, CColorSchemes::kRed}};
}

// Red and orange at the low end, green in the middle, orange and red again
// from greenTo + 1 on.
Stops redGreenRed(double greenTo, double redFrom, const QColor& orange = CColorSchemes::kOrange)
{
    // Scheme 2 passes 887 and 944: orange runs from 888 to 943 and red from 944. The positions
    // rise only while greenTo is above 400 and redFrom is at least greenTo + 2.
    return {{0, CColorSchemes::kRed},     {199, CColorSchemes::kRed},          {200, orange},
            {399, orange},                {400, CColorSchemes::kGreen},       {greenTo, CColorSchemes::kGreen},
            {greenTo + 1, orange},        {redFrom - 1, orange},              {redFrom, CColorSchemes::kRed},
            {1000, CColorSchemes::kRed}};
}

Stops plain(const QColor& color)
{
    return {{0, color}, {1000, color}};
}

} // namespace

CThinHorizontalSlider::ColorStops CColorSchemes::scheme(int number)
{
    switch (number) {
    case 1: return greenOrangeRed(600, 900);
    case 2: return redGreenRed(887, 944);
    case 3: return plain(kLightBlue);
    case 4: return plain(kBlue);
    case 5: return redGreenRed(687, 944);
    case 6: return greenOrangeRed(695, 865);
    case 7: return {{0, kGreen}, {749, kGreen}, {750, kOrange}, {1000, kOrange}};
    case 8: return {{0, kGreen}, {699, kGreen}, {700, kOrange}, {1000, kOrange}};
    case 9: return greenOrangeRed(300, 500);
    // Here the low end is the red one, and green begins at 500.
    case 10: return {{0, kRed}, {349, kRed}, {350, kOrange}, {499, kOrange}, {500, kGreen}, {1000, kGreen}};
    case 11: return plain(kBlue);
    case 12: return redGreenRed(587, 644);
    case kScheme5Amber: return redGreenRed(687, 944, kAmber);
    default: return {};
    }
}
