#pragma once

#include "params/CPaneControls.h"

#include "gui/CThinHorizontalSlider.h"

#include <QColor>

// The colour schemes of the slider tracks, numbered as the single-filter
// slider kinds are: green where a setting is safe, orange and red where it
// gets strong.
class CColorSchemes
{
public:
    static constexpr int kFirst = 1;
    static constexpr int kLast = 12;
    // Not a slider kind: scheme 5 with amber in place of orange (the overall
    // middle level of the Final Touch pane).
    static constexpr int kScheme5Amber = CPaneControls::kScheme5Amber;

    static const QColor kGreen;
    static const QColor kOrange;
    static const QColor kRed;
    static const QColor kBlue;
    static const QColor kLightBlue;
    static const QColor kAmber;

    // The stops of a scheme; none for an unknown number (the slider then
    // falls back to its default colours and logs it).
    static CThinHorizontalSlider::ColorStops scheme(int number);
};
