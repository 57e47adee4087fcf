/*
 * Names the fields of CSliderParams once, in a macro list, and builds from it a comparison that
 * returns readable text instead of a yes or no. SEMARO_SLIDER_FIELDS takes the names of two macros
 * and expands the first for value fields and the second for on/off flags, so a user can treat the
 * two kinds differently or pass one macro twice, as SliderDifferences does. A field left out of
 * the list is never compared, and a difference in it stays silent; a listed name that the struct
 * lacks fails to compile where the list is expanded.
 */
#pragma once

// Compares two slider blocks field by field and names every field that
// differs, so that a failure says which setting went where.

#include "params/CSliderParams.h"

#include <sstream>
#include <string>

// Every field of CSliderParams, in declaration order.
#define SEMARO_SLIDER_FIELDS(F, B) \
    F(Temperature_Value) \
    B(Temperature_Enabled) \
    F(GammaCorrectionValue) \
    B(GammaCorrectionEnabled) \
    F(BilinearFilteringValue) \
    B(BilinearFilteringEnabled) \
    F(ContrastValue) \
    B(ContrastEnabled) \
    F(Contrast2Value) \
    B(Contrast2Enabled) \
    B(AutoContrast_Enabled) \
    F(BrightnessValue) \
    B(BrightnessEnabled) \
    F(Brightness2Value) \
    B(Brightness2Enabled) \
    F(ClarityFilterValue) \
    B(ClarityFilterEnabled) \
    B(DigitalFlashEnabled) \
    F(mDigital_Flash_Value) \
    F(SaturationValue) \
    B(SaturationEnabled) \
    F(SaltPepperValue) \
    B(SaltPepperEnabled) \
    F(SemaroLevelValue) \
    B(SemaroLevelEnabled) \
    F(SemaroLevel2Value) \
    B(SemaroLevel2Enabled) \
    F(SemaroLevel3Value) \
    B(SemaroLevel3Enabled) \
    B(PerceptualDarkEnabled) \
    F(PerceptualDark) \
    B(PerceptualMiddleEnabled) \
    F(PerceptualMiddle) \
    B(PerceptualLightEnabled) \
    F(PerceptualLight) \
    B(PerceptualGammaEnabled) \
    F(PerceptualGamma) \
    B(mAbsolute_Dark_Enabled) \
    F(mAbsolute_Dark_Value) \
    B(mAbsolute_Middle_Enabled) \
    F(mAbsolute_Middle_Value) \
    B(mAbsolute_Light_Enabled) \
    F(mAbsolute_Light_Value) \
    B(mFade_Enabled) \
    F(mFade_Value) \
    B(mPerceptual_Touch_Dark_Enabled) \
    F(mContrast_Touch_Value) \
    B(mContrast_Touch_Enabled) \
    F(mBrightness_Touch_Value) \
    B(mBrightness_Touch_Enabled) \
    F(mPerceptual_Contrast_Touch_Value) \
    B(mPerceptual_Contrast_Touch_Enabled) \
    F(mPerceptual_Brightness_Touch_Value) \
    B(mPerceptual_Brightness_Touch_Enabled) \
    F(mPerceptual_Touch_Dark_Value_RGB) \
    F(mPerceptual_Touch_Dark_Value_R) \
    F(mPerceptual_Touch_Dark_Value_G) \
    F(mPerceptual_Touch_Dark_Value_B) \
    B(mPerceptual_Touch_Dark_RGB_Enabled) \
    B(mPerceptual_Touch_Dark_R_Enabled) \
    B(mPerceptual_Touch_Dark_G_Enabled) \
    B(mPerceptual_Touch_Dark_B_Enabled) \
    F(mPerceptual_Touch_Middle_Value_RGB) \
    F(mPerceptual_Touch_Middle_Value_R) \
    F(mPerceptual_Touch_Middle_Value_G) \
    F(mPerceptual_Touch_Middle_Value_B) \
    B(mPerceptual_Touch_Middle_RGB_Enabled) \
    B(mPerceptual_Touch_Middle_R_Enabled) \
    B(mPerceptual_Touch_Middle_G_Enabled) \
    B(mPerceptual_Touch_Middle_B_Enabled) \
    F(mPerceptual_Touch_Light_Value_RGB) \
    F(mPerceptual_Touch_Light_Value_R) \
    F(mPerceptual_Touch_Light_Value_G) \
    F(mPerceptual_Touch_Light_Value_B) \
    B(mPerceptual_Touch_Light_RGB_Enabled) \
    B(mPerceptual_Touch_Light_R_Enabled) \
    B(mPerceptual_Touch_Light_G_Enabled) \
    B(mPerceptual_Touch_Light_B_Enabled) \
    F(mDark_Touch_Value_RGB) \
    F(mDark_Touch_Value_R) \
    F(mDark_Touch_Value_G) \
    F(mDark_Touch_Value_B) \
    B(mDark_Touch_RGB_Enabled) \
    B(mDark_Touch_R_Enabled) \
    B(mDark_Touch_G_Enabled) \
    B(mDark_Touch_B_Enabled) \
    F(mMiddle_Touch_Value_RGB) \
    F(mMiddle_Touch_Value_R) \
    F(mMiddle_Touch_Value_G) \
    F(mMiddle_Touch_Value_B) \
    B(mMiddle_Touch_RGB_Enabled) \
    B(mMiddle_Touch_R_Enabled) \
    B(mMiddle_Touch_G_Enabled) \
    B(mMiddle_Touch_B_Enabled) \
    F(mLight_Touch_Value_RGB) \
    F(mLight_Touch_Value_R) \
    F(mLight_Touch_Value_G) \
    F(mLight_Touch_Value_B) \
    B(mLight_Touch_RGB_Enabled) \
    B(mLight_Touch_R_Enabled) \
    B(mLight_Touch_G_Enabled) \
    B(mLight_Touch_B_Enabled) \
    B(mColor_Touch_Enabled) \
    F(mColor_Intensity_Touch_Value) \
    F(mColor_Touch_Value_R) \
    F(mColor_Touch_Value_G) \
    F(mColor_Touch_Value_B) \
    F(mColor_Value_R) \
    F(mColor_Value_G) \
    F(mColor_Value_B) \
    F(mColor_Effect_Intensity_Value) \
    B(mColor_Effect_Intensity_Enabled) \
    F(mMoire_Value) \
    B(Moire_Enabled) \
    B(mAuto_Color_Enabled) \
    F(mAuto_Color_Value) \
    B(Noise_Cleaner_Off)

// A field added to the block must be added above too (the size is a coarse
// reminder: a flag may fit into padding).
static_assert(sizeof(CSliderParams) == 380, "CSliderParams changed: update SEMARO_SLIDER_FIELDS");

// "Field: actual != expected" for each difference, one per line; empty when equal.
inline std::string SliderDifferences(const CSliderParams& actual, const CSliderParams& expected)
{
    // Collects all the differences before returning, so one failure shows a value that landed in
    // the wrong field together with the field it should have reached.
    std::ostringstream out;
// The stringized name becomes the label: ContrastValue at 5 where 7 is expected gives
// "ContrastValue: 5 != 7". The stream prints six significant digits by default, so two
// floating-point values that differ further down, such as 0.1234567 and 0.1234568, are reported
// with the same text on both sides. A NaN is reported even against another NaN, since it equals
// nothing.
#define SEMARO_COMPARE_FIELD(name)                                                                                   \
    if (!(actual.name == expected.name))                                                                           \
        out << #name << ": " << actual.name << " != " << expected.name << "\n";
    // Values and flags compare and print alike, so the same macro serves for both. Each expansion
    // is a whole statement with its own semicolon, which is why the list has no separators and
    // none follows it here. The helper macro is undefined right after, so that it does not leak
    // into the sources that include this header, while the field list stays available to them.
    SEMARO_SLIDER_FIELDS(SEMARO_COMPARE_FIELD, SEMARO_COMPARE_FIELD)
#undef SEMARO_COMPARE_FIELD
    return out.str();
}
