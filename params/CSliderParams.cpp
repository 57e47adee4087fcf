/*
 * Writes the slider block to the log at level 4, one line per field, and changes nothing in the
 * record. Most fields have names of their own and are logged by hand, while the six touch groups
 * share one set of suffixes and go through a local macro. An opening and a closing call bracket
 * the lines, so the block can nest inside the longer listing that CUserParams::listGlobals writes.
 */
#include "params/CSliderParams.h"

#include "Utility/Log.h"

// No table of fields stands behind this listing, so a field added to CSliderParams appears in the
// log only once a line is written for it. The specifier has to match the field: %f for the float
// values, %d for the bool flags, which print as 0 or 1.
void CSliderParams::listSliders(const char* tag) const
{
    // A null tag must not reach %s, so it is swapped for an empty text first. The block opened
    // here is closed by the LogLeave at the end; an early return in between would leave it open.
    LogEnter(4, "Begin Slider Param Listing: %s", tag ? tag : "");
    Log(4, "Temperature_Value: %f", Temperature_Value);
    Log(4, "Temperature_Enabled: %d", Temperature_Enabled);
    Log(4, "GammaCorrectionValue: %f", GammaCorrectionValue);
    Log(4, "GammaCorrectionEnabled: %d", GammaCorrectionEnabled);
    Log(4, "BilinearFilteringValue: %f", BilinearFilteringValue);
    Log(4, "BilinearFilteringEnabled: %d", BilinearFilteringEnabled);
    Log(4, "ContrastValue: %f", ContrastValue);
    Log(4, "ContrastEnabled: %d", ContrastEnabled);
    Log(4, "AutoContrast_Enabled: %d", AutoContrast_Enabled);
    Log(4, "BrightnessValue: %f", BrightnessValue);
    Log(4, "BrightnessEnabled: %d", BrightnessEnabled);
    Log(4, "Contrast2Value: %f", Contrast2Value);
    Log(4, "Contrast2Enabled: %d", Contrast2Enabled);
    // Values are logged whether or not their flag is set. After the Automatic preset, for example,
    // this line shows 600.000000 and the next one 0: a value held ready behind a clear switch.
    Log(4, "Brightness2Value: %f", Brightness2Value);
    Log(4, "Brightness2Enabled: %d", Brightness2Enabled);
    Log(4, "ClarityFilterValue: %f", ClarityFilterValue);
    Log(4, "ClarityFilterEnabled: %d", ClarityFilterEnabled);
    Log(4, "DigitalFlashEnabled: %d", DigitalFlashEnabled);
    Log(4, "SaltPepperValue: %f", SaltPepperValue);
    Log(4, "SaltPepperEnabled: %d", SaltPepperEnabled);
    Log(4, "SemaroLevelValue: %f", SemaroLevelValue);
    Log(4, "SemaroLevelEnabled: %d", SemaroLevelEnabled);
    Log(4, "SemaroLevel2Value: %f", SemaroLevel2Value);
    Log(4, "SemaroLevel2Enabled: %d", SemaroLevel2Enabled);
    Log(4, "SemaroLevel3Value: %f", SemaroLevel3Value);
    Log(4, "SemaroLevel3Enabled: %d", SemaroLevel3Enabled);
    Log(4, "PerceptualDark: %f", PerceptualDark);
    Log(4, "PerceptualMiddle: %f", PerceptualMiddle);
    Log(4, "PerceptualLight: %f", PerceptualLight);
    Log(4, "PerceptualGammaEnabled: %d", PerceptualGammaEnabled);
    Log(4, "PerceptualGamma: %f", PerceptualGamma);
    Log(4, "mAbsolute_Dark_Enabled: %d", mAbsolute_Dark_Enabled);
    Log(4, "mDigital_Flash_Value: %f", mDigital_Flash_Value);
    Log(4, "mAbsolute_Middle_Enabled: %d", mAbsolute_Middle_Enabled);
    Log(4, "mAbsolute_Light_Enabled: %d", mAbsolute_Light_Enabled);
    Log(4, "mFade_Enabled: %d", mFade_Enabled);
    // The presets store 1.0 here, so a full value reads 1.000000 and not 1000.000000.
    Log(4, "mFade_Value: %f", mFade_Value);
    Log(4, "mPerceptual_Touch_Dark_Enabled: %d", mPerceptual_Touch_Dark_Enabled);

    Log(4, "mContrast_Touch_Value: %f", mContrast_Touch_Value);
    Log(4, "mContrast_Touch_Enabled: %d", mContrast_Touch_Enabled);
    Log(4, "mBrightness_Touch_Value: %f", mBrightness_Touch_Value);
    Log(4, "mBrightness_Touch_Enabled: %d", mBrightness_Touch_Enabled);
    Log(4, "mPerceptual_Contrast_Touch_Value: %f", mPerceptual_Contrast_Touch_Value);
    Log(4, "mPerceptual_Contrast_Touch_Enabled: %d", mPerceptual_Contrast_Touch_Enabled);
    Log(4, "mPerceptual_Brightness_Touch_Value: %f", mPerceptual_Brightness_Touch_Value);
    Log(4, "mPerceptual_Brightness_Touch_Enabled: %d", mPerceptual_Brightness_Touch_Enabled);

// Builds names from a group prefix: #G turns it into text for the label, G## pastes it onto the
// field name. With mDark_Touch the first line logs mDark_Touch_Value_RGB under that same name. The
// body is eight statements with their own semicolons, so a use takes none and must not be the
// unbraced body of an if.
#define SEMARO_LIST_GROUP(G)                                   \
    Log(4, #G "_Value_RGB: %f", G##_Value_RGB);                \
    Log(4, #G "_Value_R: %f", G##_Value_R);                    \
    Log(4, #G "_Value_G: %f", G##_Value_G);                    \
    Log(4, #G "_Value_B: %f", G##_Value_B);                    \
    Log(4, #G "_RGB_Enabled: %d", G##_RGB_Enabled);            \
    Log(4, #G "_R_Enabled: %d", G##_R_Enabled);                \
    Log(4, #G "_G_Enabled: %d", G##_G_Enabled);                \
    Log(4, #G "_B_Enabled: %d", G##_B_Enabled);
    // Six groups of eight fields give 48 lines. A group can be listed this way only if it has all
    // eight suffixes; a missing or renamed one stops the build.
    SEMARO_LIST_GROUP(mPerceptual_Touch_Dark)
    SEMARO_LIST_GROUP(mPerceptual_Touch_Middle)
    SEMARO_LIST_GROUP(mPerceptual_Touch_Light)
    SEMARO_LIST_GROUP(mDark_Touch)
    SEMARO_LIST_GROUP(mMiddle_Touch)
    SEMARO_LIST_GROUP(mLight_Touch)
#undef SEMARO_LIST_GROUP

    Log(4, "mColor_Touch_Enabled: %d", mColor_Touch_Enabled);
    Log(4, "mColor_Intensity_Touch_Value: %f", mColor_Intensity_Touch_Value);
    Log(4, "mColor_Touch_Value_R: %f", mColor_Touch_Value_R);
    Log(4, "mColor_Touch_Value_G: %f", mColor_Touch_Value_G);
    Log(4, "mColor_Touch_Value_B: %f", mColor_Touch_Value_B);
    // These three are colour components, not 0..1000 values: the Color Filter mode starts them at
    // 0, 255 and 0.
    Log(4, "mColor_Value_R: %f", mColor_Value_R);
    Log(4, "mColor_Value_G: %f", mColor_Value_G);
    Log(4, "mColor_Value_B: %f", mColor_Value_B);
    Log(4, "mColor_Effect_Intensity_Value: %f", mColor_Effect_Intensity_Value);
    Log(4, "mColor_Effect_Intensity_Enabled;: %d", mColor_Effect_Intensity_Enabled);
    Log(4, "mAbsolute_Dark_Value: %f", mAbsolute_Dark_Value);
    Log(4, "mAbsolute_Middle_Value: %f", mAbsolute_Middle_Value);
    Log(4, "mAbsolute_Light_Value: %f", mAbsolute_Light_Value);
    Log(4, "mMoire_Value: %f", mMoire_Value);
    Log(4, "Moire_Enabled: %d", Moire_Enabled);
    Log(4, "mAuto_Color_Enabled: %d", mAuto_Color_Enabled);
    Log(4, "mAuto_Color_Value: %f", mAuto_Color_Value);
    Log(4, "Noise_Cleaner_Off: %d", Noise_Cleaner_Off);
    LogLeave(4, "End Slider Param Listing");
}
