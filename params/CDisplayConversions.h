#pragma once

#include <string_view>

// Internal slider value (0..1000) to displayed value, or back.
using DisplayConversion = double (*)(double);

enum class EDisplayConversion {
    Tenth,
    Hundredth,
    Thousandth,
    Sharpness,
    Spots,
    Noise,
    Moire,
    Temperature,
    Contrast,
    Brightness,
    Dark,
    Light,
    Gamma,
    Count
};

// One pair of conversions with the displayed range a slider gets with it
// (rangeStart is the left end of the track: the light conversion runs
// backwards, 255 .. 0).
struct SDisplayConversion
{
    const char* name;
    DisplayConversion toDisplay;
    DisplayConversion fromDisplay;
    double rangeStart;
    double rangeEnd;
};

// The display conversions of every slider, in one place: the panes and the
// single-filter descriptions of the mode records use the same functions.
// Each pair is an exact inverse up to rounding of the last bit.
class CDisplayConversions
{
public:
    static const SDisplayConversion& get(EDisplayConversion which);
    // By name ("tenth", "brightness", ...); null for an unknown name.
    static const SDisplayConversion* find(std::string_view name);
    // The pair whose first function is toDisplay; null when none is.
    static const SDisplayConversion* find(DisplayConversion toDisplay);

    static double tenthToDisplay(double v);
    static double tenthFromDisplay(double d);
    static double hundredthToDisplay(double v);
    static double hundredthFromDisplay(double d);
    static double thousandthToDisplay(double v);
    static double thousandthFromDisplay(double d);
    static double sharpnessToDisplay(double v);
    static double sharpnessFromDisplay(double d);
    static double spotsToDisplay(double v);
    static double spotsFromDisplay(double d);
    static double noiseToDisplay(double v);
    static double noiseFromDisplay(double d);
    static double moireToDisplay(double v);
    static double moireFromDisplay(double d);
    static double temperatureToDisplay(double v);
    static double temperatureFromDisplay(double d);
    static double contrastToDisplay(double v);
    static double contrastFromDisplay(double d);
    static double brightnessToDisplay(double v);
    static double brightnessFromDisplay(double d);
    static double darkToDisplay(double v);
    static double darkFromDisplay(double d);
    static double lightToDisplay(double v);
    static double lightFromDisplay(double d);
    static double gammaToDisplay(double v);
    static double gammaFromDisplay(double d);
};
