/*
 * Converts slider positions on the internal 0..1000 scale to the numbers shown to the user, and
 * back. Each conversion is a pair of plain functions, and one table joins the pair to its name and
 * displayed range. Callers pick a row by enum, by name or by the address of its forward function,
 * then call through the pointers in the row. Nothing here holds changing state, and the functions
 * do not clamp, so input outside the range gives output outside it.
 */
#include "params/CDisplayConversions.h"

#include <cstddef>

namespace {

using C = CDisplayConversions;

// In the order of EDisplayConversion.
const SDisplayConversion kConversions[] = {
    {"tenth", C::tenthToDisplay, C::tenthFromDisplay, 0, 100},
    {"hundredth", C::hundredthToDisplay, C::hundredthFromDisplay, 0, 10},
    {"thousandth", C::thousandthToDisplay, C::thousandthFromDisplay, 0, 1},
    {"sharpness", C::sharpnessToDisplay, C::sharpnessFromDisplay, 30, 71},
    {"spots", C::spotsToDisplay, C::spotsFromDisplay, 0.5, 100},
    {"noise", C::noiseToDisplay, C::noiseFromDisplay, 0.5, 5},
    {"moire", C::moireToDisplay, C::moireFromDisplay, 0.1, 10},
    {"temperature", C::temperatureToDisplay, C::temperatureFromDisplay, 2000, 10000},
    {"contrast", C::contrastToDisplay, C::contrastFromDisplay, -100, 100},
    {"brightness", C::brightnessToDisplay, C::brightnessFromDisplay, -255, 255},
    {"dark", C::darkToDisplay, C::darkFromDisplay, 0, 255},
    {"light", C::lightToDisplay, C::lightFromDisplay, 255, 0},
    {"gamma", C::gammaToDisplay, C::gammaFromDisplay, 0.1, 10},
};
// This compares the number of rows with Count but cannot see their order: two swapped rows still
// compile, and get would then hand out the wrong pair.
static_assert(std::size(kConversions) == static_cast<size_t>(EDisplayConversion::Count));

// The gamma track puts the displayed 1 at its middle: each half is linear.
constexpr double kGammaMiddle = 500;

} // namespace

// The enum value is the index itself, with no range check, so it must name a real conversion and
// not Count.
const SDisplayConversion& CDisplayConversions::get(EDisplayConversion which)
{
    return kConversions[static_cast<size_t>(which)];
}

const SDisplayConversion* CDisplayConversions::find(std::string_view name)
{
    for (const SDisplayConversion& c : kConversions)
        if (name == c.name)
            return &c;
    return nullptr;
}

// Compares function addresses, not results: a wrapper that computes the same value finds no row.
const SDisplayConversion* CDisplayConversions::find(DisplayConversion toDisplay)
{
    for (const SDisplayConversion& c : kConversions)
        if (toDisplay == c.toDisplay)
            return &c;
    return nullptr;
}

double C::tenthToDisplay(double v) { return 0.1 * v; }
double C::tenthFromDisplay(double d) { return 10 * d; }
double C::hundredthToDisplay(double v) { return 0.01 * v; }
double C::hundredthFromDisplay(double d) { return 100 * d; }
double C::thousandthToDisplay(double v) { return v / 1000; }
double C::thousandthFromDisplay(double d) { return 1000 * d; }
double C::sharpnessToDisplay(double v) { return 0.041 * v + 30; }
// The factor is 1 / 0.041, so the top of the range, 71, gives 41 / 0.041 = 1000.
double C::sharpnessFromDisplay(double d) { return (d - 30) * 24.390243902439025; }
double C::spotsToDisplay(double v) { return 0.0995 * v + 0.5; }
double C::spotsFromDisplay(double d) { return (d - 0.5) * 10.050251256281408; }
double C::noiseToDisplay(double v) { return 0.0045 * v + 0.5; }
double C::noiseFromDisplay(double d) { return (d - 0.5) * 222.22222222222223; }
double C::moireToDisplay(double v) { return 0.0099 * v + 0.1; }
double C::moireFromDisplay(double d) { return (d - 0.1) * 101.01010101010101; }
double C::temperatureToDisplay(double v) { return 8 * v + 2000; }
double C::temperatureFromDisplay(double d) { return (d - 2000) * 0.125; }
double C::contrastToDisplay(double v) { return (v - 500) * 0.2; }
double C::contrastFromDisplay(double d) { return 5 * d + 500; }
// One line through the neutral point: 500 reads 0 and each end reads its
// limit exactly, and stored integers come back exactly.
double C::brightnessToDisplay(double v) { return (v - 500) * 0.51; }
double C::brightnessFromDisplay(double d) { return 1.9607843137254901 * d + 500; }
double C::darkToDisplay(double v) { return 0.255 * v; }
double C::darkFromDisplay(double d) { return 3.9215686274509802 * d; }
// Falls as the slider rises: 0 reads 255, 200 reads 204 and 1000 reads 0.
double C::lightToDisplay(double v) { return 255 - 0.255 * v; }
double C::lightFromDisplay(double d) { return (255 - d) * 3.9215686274509802; }
// The middle itself takes the upper half, which gives 1.0 and 500 exactly.
double C::gammaToDisplay(double v)
{
    return v < kGammaMiddle ? 0.0018 * v + 0.1 : (v - kGammaMiddle) * 0.018 + 1;
}
double C::gammaFromDisplay(double d)
{
    // Split at the displayed 1 to mirror gammaToDisplay: 0.55 gives 0.45 * 555.56 = 250, and 5.5
    // gives 4.5 * 55.56 + 500 = 750.
    return d < 1 ? (d - 0.1) * 555.5555555555555 : (d - 1) * 55.55555555555556 + kGammaMiddle;
}
