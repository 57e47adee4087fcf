/*
 * Checks the conversions between a slider's internal value, 0 to 1000 along its track, and the
 * number shown to the user. A table of known points, in the order of the conversion enum, drives
 * the test of each pair in both directions. A second test demands exact results at the neutral
 * points, where a tolerance would hide a slider that is slightly off. The last one takes the modes
 * 17 to 30 and checks that each describes its slider with the functions and range of the named
 * conversion, and that its pointers lead to the fields of the right record.
 */
#include "params/CDisplayConversions.h"
#include "params/CUserParamsPhotoshop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

struct Point
{
    double v;   // internal
    double d;   // displayed
};

// points[0] and points[1] must be the start and end of the track, in that order, because the test
// also takes the expected display range from them. "light" runs downwards, from 255 to 0.
struct ConversionCase
{
    const char* name;
    Point points[3];   // both ends of the track and one point inside
};

// The displayed values at the track's ends are the sliders' displayed ranges.
const ConversionCase kConversionCases[] = {
    {"tenth", {{0, 0}, {1000, 100}, {250, 25}}},
    {"hundredth", {{0, 0}, {1000, 10}, {250, 2.5}}},
    {"thousandth", {{0, 0}, {1000, 1}, {250, 0.25}}},
    {"sharpness", {{0, 30}, {1000, 71}, {500, 50.5}}},
    {"spots", {{0, 0.5}, {1000, 100}, {200, 20.4}}},
    {"noise", {{0, 0.5}, {1000, 5}, {200, 1.4}}},
    {"moire", {{0, 0.1}, {1000, 10}, {100, 1.09}}},
    {"temperature", {{0, 2000}, {1000, 10000}, {375, 5000}}},
    {"contrast", {{0, -100}, {1000, 100}, {750, 50}}},
    {"brightness", {{0, -255}, {1000, 255}, {250, -127.5}}},
    {"dark", {{0, 0}, {1000, 255}, {200, 51}}},
    {"light", {{0, 255}, {1000, 0}, {255, 189.975}}},
    {"gamma", {{0, 0.1}, {1000, 10}, {250, 0.55}}},
};

// Absolute up to 1 and relative above: 1e-9 near zero, 1e-5 for a temperature of 10000.
double tolerance(double x)
{
    return 1e-9 * std::max(1.0, std::fabs(x));
}

} // namespace

TEST(CDisplayConversions, EveryPairMapsTheTrackAndBack)
{
    // The loop uses the enum value as index into the table, so a conversion added without a row
    // has to stop the test here, before it reads past the end.
    ASSERT_EQ(std::size(kConversionCases), static_cast<size_t>(EDisplayConversion::Count));
    for (int i = 0; i < static_cast<int>(EDisplayConversion::Count); ++i) {
        const SDisplayConversion& c = CDisplayConversions::get(static_cast<EDisplayConversion>(i));
        const ConversionCase& expected = kConversionCases[i];
        SCOPED_TRACE(expected.name);
        ASSERT_STREQ(c.name, expected.name);
        // Addresses are compared: a lookup by name or by function must give the very entry that
        // get() returns, not an equal copy.
        EXPECT_EQ(CDisplayConversions::find(expected.name), &c);
        EXPECT_EQ(CDisplayConversions::find(c.toDisplay), &c);
        EXPECT_EQ(c.rangeStart, expected.points[0].d);
        EXPECT_EQ(c.rangeEnd, expected.points[1].d);
        for (const Point& p : expected.points) {
            SCOPED_TRACE(p.v);
            EXPECT_NEAR(c.toDisplay(p.v), p.d, tolerance(p.d));
            EXPECT_NEAR(c.fromDisplay(p.d), p.v, tolerance(p.v));
            EXPECT_NEAR(c.fromDisplay(c.toDisplay(p.v)), p.v, tolerance(p.v));
            EXPECT_NEAR(c.toDisplay(c.fromDisplay(p.d)), p.d, tolerance(p.d));
        }
    }
    EXPECT_EQ(CDisplayConversions::find("Tenth"), nullptr);
}

// A neutral slider must store its neutral value exactly, and show it as the
// neutral number: the filters compare against 500.
TEST(CDisplayConversions, NeutralPointsAreExact)
{
    using C = CDisplayConversions;
    EXPECT_EQ(C::brightnessToDisplay(500), 0.0);
    EXPECT_EQ(C::brightnessFromDisplay(0), 500.0);
    EXPECT_EQ(C::contrastToDisplay(500), 0.0);
    EXPECT_EQ(C::contrastFromDisplay(0), 500.0);
    EXPECT_EQ(C::gammaToDisplay(500), 1.0);
    EXPECT_EQ(C::gammaFromDisplay(1.0), 500.0);
    EXPECT_EQ(C::lightFromDisplay(255), 0.0);
    // Each half of the gamma track is its own line.
    EXPECT_NEAR(C::gammaToDisplay(499), 0.9982, 1e-12);
    // Below 500 the slope is 0.9 / 500 = 0.0018, so 499 shows 1 - 0.0018; above, it is 9 / 500 =
    // 0.018, so 501 shows 1.018.
    EXPECT_NEAR(C::gammaToDisplay(501), 1.018, 1e-12);
    EXPECT_NEAR(C::gammaFromDisplay(0.9982), 499, 1e-9);
    // The brightness track's ends, both ways.
    EXPECT_EQ(C::brightnessToDisplay(0), -255.0);
    EXPECT_EQ(C::brightnessToDisplay(1000), 255.0);
    EXPECT_EQ(C::brightnessFromDisplay(-255), 0.0);
    EXPECT_EQ(C::brightnessFromDisplay(255), 1000.0);
}

// The single-filter modes describe their slider with the panes' own
// conversions and ranges, and point at their own value and switch.
TEST(CDisplayConversions, SingleFilterDescriptionsUseThePanesConversions)
{
    struct Single
    {
        int mode;
        const char* conversion;
        bool CSliderParams::*flag;
    };
    const Single kSingles[] = {
        {17, "sharpness", &CSliderParams::SemaroLevelEnabled},
        {18, "thousandth", &CSliderParams::SemaroLevel3Enabled},
        {19, "hundredth", &CSliderParams::ClarityFilterEnabled},
        {20, "tenth", &CSliderParams::DigitalFlashEnabled},
        {21, "hundredth", &CSliderParams::SaturationEnabled},
        {22, "tenth", &CSliderParams::Contrast2Enabled},
        {23, "brightness", &CSliderParams::Brightness2Enabled},
        {24, "gamma", &CSliderParams::PerceptualGammaEnabled},
        {25, "spots", &CSliderParams::SaltPepperEnabled},
        {26, "noise", &CSliderParams::BilinearFilteringEnabled},
        {27, "moire", &CSliderParams::Moire_Enabled},
        {28, "temperature", &CSliderParams::Temperature_Enabled},
        {29, "tenth", &CSliderParams::mAuto_Color_Enabled},
        {30, "tenth", &CSliderParams::mColor_Effect_Intensity_Enabled},
    };
    for (const Single& s : kSingles) {
        SCOPED_TRACE(s.mode);
        const CUserParamsPhotoshop p(s.mode);
        const SDisplayConversion* c = CDisplayConversions::find(s.conversion);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(p.mSingleToDisplay, c->toDisplay);
        EXPECT_EQ(p.mSingleFromDisplay, c->fromDisplay);
        // The range is narrowed first: "moire" starts at 0.1, which differs as float and as
        // double, and this comparison has no tolerance.
        EXPECT_EQ(p.mSingleMin, static_cast<float>(c->rangeStart));
        EXPECT_EQ(p.mSingleMax, static_cast<float>(c->rangeEnd));
        // Must point into `p` itself; an ASSERT, as the next line reads through the pointer.
        ASSERT_EQ(p.mSingleEnabled, &(p.*s.flag));
        EXPECT_TRUE(*p.mSingleEnabled);

        // The description maps onto another record's fields.
        CUserParamsPhotoshop other(s.mode);
        // `p` says which field to use; the address returned lies in `other`.
        EXPECT_EQ(p.singleValueIn(other), other.mSingleValue);
        EXPECT_EQ(p.singleEnabledIn(other), &(other.*s.flag));
    }
    CUserParamsPhotoshop plain;
    // A mode with no single slider gives null pointers, which callers have to expect.
    EXPECT_EQ(CUserParamsPhotoshop(GUIMode_Advanced).singleValueIn(plain), nullptr);
    EXPECT_EQ(CUserParamsPhotoshop(GUIMode_Advanced).singleEnabledIn(plain), nullptr);
}
