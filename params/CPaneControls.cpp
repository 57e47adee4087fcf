/*
 * Connects the controls of each pane to the record fields they set, and writes the state in which
 * a pane opens. The tables hold pointers to members of CSliderParams, so one loop can copy or set
 * any list of fields. A mode number goes through PaneOf to the catalog's pane, and Sliders and
 * Pickers choose the table from that. WriteStartFields uses the same route to change an already
 * built record, touching the fields of the pane's own controls and leaving the rest as they were.
 */
#include "params/CPaneControls.h"

#include "params/CUserParamsPhotoshop.h"

namespace {

using E = EDisplayConversion;
using P = CSliderParams;
constexpr double kMiddle = CPaneControls::kStartValue;
constexpr int kAmber = CPaneControls::kScheme5Amber;

// In the order in which a factory preset sets them.
const std::vector<SPaneSlider> kAdvanced = {
    {"sldrTemperature", "Temperature", &P::Temperature_Value, &P::Temperature_Enabled, E::Temperature, 4, kMiddle},
    {"sldrGamma_Abs", "Gamma", &P::GammaCorrectionValue, &P::GammaCorrectionEnabled, E::Gamma, 4, kMiddle},
    {"sldrNoise", "Noise", &P::BilinearFilteringValue, &P::BilinearFilteringEnabled, E::Noise, 1, kMiddle},
    // Only its switch travels: the user never sees it.
    {"sldrAutoContrast", "AutoContrast", nullptr, &P::AutoContrast_Enabled, E::Tenth, 1, kMiddle},
    {"sldrContrast_Abs", "Contrast", &P::ContrastValue, &P::ContrastEnabled, E::Contrast, 4, kMiddle},
    {"sldrContrast_Perc", "Contrast", &P::Contrast2Value, &P::Contrast2Enabled, E::Tenth, 1, kMiddle},
    {"sldrBrightness_Abs", "Brightness", &P::BrightnessValue, &P::BrightnessEnabled, E::Brightness, 4, kMiddle},
    {"sldrBrightness_Perc", "Brightness", &P::Brightness2Value, &P::Brightness2Enabled, E::Brightness, 2, kMiddle},
    {"sldrIllumination", "Illumination", &P::ClarityFilterValue, &P::ClarityFilterEnabled, E::Hundredth, 7, kMiddle},
    {"sldrDigitalFlash", "Digital Flash", &P::mDigital_Flash_Value, &P::DigitalFlashEnabled, E::Tenth, 8, kMiddle},
    {"sldrSaturation", "Saturation", &P::SaturationValue, &P::SaturationEnabled, E::Hundredth, 8, kMiddle},
    {"sldrBlackAndWhiteSpots", "B&W Spots", &P::SaltPepperValue, &P::SaltPepperEnabled, E::Spots, 1, kMiddle},
    {"sldrSemaro1", "Sharpness I", &P::SemaroLevelValue, &P::SemaroLevelEnabled, E::Sharpness, 6, kMiddle},
    {"sldrSemaro2", "Sharpness II", &P::SemaroLevel2Value, &P::SemaroLevel2Enabled, E::Sharpness, 6, kMiddle},
    {"sldrSemaro3", "Smart Blur", &P::SemaroLevel3Value, &P::SemaroLevel3Enabled, E::Thousandth, 9, kMiddle},
    {"sldrShadows_Perc", "Dark", &P::PerceptualDark, &P::PerceptualDarkEnabled, E::Dark, 1, kMiddle},
    {"sldrMiddle_Perc", "Middle", &P::PerceptualMiddle, &P::PerceptualMiddleEnabled, E::Gamma, 12, kMiddle},
    {"sldrHighlights_Perc", "Highlights", &P::PerceptualLight, &P::PerceptualLightEnabled, E::Light, 1, kMiddle},
    {"sldrShadows_Abs", "Dark", &P::mAbsolute_Dark_Value, &P::mAbsolute_Dark_Enabled, E::Dark, 4, kMiddle},
    {"sldrMiddle_Abs", "Middle", &P::mAbsolute_Middle_Value, &P::mAbsolute_Middle_Enabled, E::Gamma, 4, kMiddle},
    {"sldrHighlights_Abs", "Highlights", &P::mAbsolute_Light_Value, &P::mAbsolute_Light_Enabled, E::Light, 4, kMiddle},
    {"sldrGamma_Perc", "Gamma", &P::PerceptualGamma, &P::PerceptualGammaEnabled, E::Gamma, 12, kMiddle},
    {"sldrMoire", "Moire", &P::mMoire_Value, &P::Moire_Enabled, E::Moire, 1, kMiddle},
    {"sldrAutoColor", "AutoColor", &P::mAuto_Color_Value, &P::mAuto_Color_Enabled, E::Tenth, 1, kMiddle},
    {"sldrFade", "Fade", &P::mFade_Value, &P::mFade_Enabled, E::Tenth, 10, kMiddle},
    {"sldrColorFilter", "Color Filter", &P::mColor_Effect_Intensity_Value, &P::mColor_Effect_Intensity_Enabled,
     E::Tenth, 4, kMiddle},
};
// The control's name says AutoColor, but the row ties it to the Color Filter slider. It sets the
// same three colour fields as the picker of the single Color Filter mode below.
const std::vector<SPanePicker> kAdvancedPickers = {
    {"colrPickAutoColor", "sldrColorFilter", &P::mColor_Value_R, &P::mColor_Value_G, &P::mColor_Value_B},
};

// Top to bottom.
const std::vector<SPaneSlider> kAdjustments = {
    {"sldr1", "Saturation", &P::SaturationValue, &P::SaturationEnabled, E::Hundredth, 8, 500},
    {"sldr2", "Highlights", &P::PerceptualLight, &P::PerceptualLightEnabled, E::Light, 1, 255},
    {"sldr3", "Dark", &P::PerceptualDark, &P::PerceptualDarkEnabled, E::Dark, 1, 0},
};
// Control names are unique within one pane at most: sldr1 is Highlights here but Saturation in
// kAdjustments, so a name must be looked up in the table of the current mode.
const std::vector<SPaneSlider> kSmartLevels = {
    {"sldr1", "Highlights", &P::PerceptualLight, &P::PerceptualLightEnabled, E::Light, 1, 255},
    {"sldr2", "Middle", &P::PerceptualMiddle, &P::PerceptualMiddleEnabled, E::Gamma, 12, 500},
    {"sldr3", "Dark", &P::PerceptualDark, &P::PerceptualDarkEnabled, E::Dark, 1, 0},
};

// The neutral displayed values of the Final Touch controls, as internal values.
const double kNoShadows = CDisplayConversions::darkFromDisplay(0);
// 500, the middle of the track: (1 - 1) * 55.56 + 500. These constants are computed while the
// program starts, which works because the conversion functions depend on no object that is itself
// set up at run time.
const double kNoGamma = CDisplayConversions::gammaFromDisplay(1.0);
// 0 and not 1000, because the light conversion runs backwards: (255 - 255) * 3.92.
const double kNoHighlights = CDisplayConversions::lightFromDisplay(255);
const double kNoTenth = CDisplayConversions::tenthFromDisplay(0);
// 5 * 0 + 500 = 500, so the absolute contrast rests at mid-track, while the perceptual contrast
// uses the tenth conversion and rests at 0.
const double kNoContrast = CDisplayConversions::contrastFromDisplay(0);
const double kNoBrightness = CDisplayConversions::brightnessFromDisplay(0);

const char kShadows[] = "Shadows";
const char kMiddleLabel[] = "Middle";
const char kHighlights[] = "Highlights";

// Perceptual tab first, each channel tab top to bottom.
const std::vector<SPaneSlider> kFinalTouch = {
    {"sldrPercShadowsR", kShadows, &P::mPerceptual_Touch_Dark_Value_R, &P::mPerceptual_Touch_Dark_R_Enabled, E::Dark, 1, kNoShadows},
    {"sldrPercMiddleR", kMiddleLabel, &P::mPerceptual_Touch_Middle_Value_R, &P::mPerceptual_Touch_Middle_R_Enabled, E::Gamma, 5, kNoGamma},
    {"sldrPercHighlightsR", kHighlights, &P::mPerceptual_Touch_Light_Value_R, &P::mPerceptual_Touch_Light_R_Enabled, E::Light, 1, kNoHighlights},
    {"sldrPercShadowsG", kShadows, &P::mPerceptual_Touch_Dark_Value_G, &P::mPerceptual_Touch_Dark_G_Enabled, E::Dark, 1, kNoShadows},
    {"sldrPercMiddleG", kMiddleLabel, &P::mPerceptual_Touch_Middle_Value_G, &P::mPerceptual_Touch_Middle_G_Enabled, E::Gamma, 5, kNoGamma},
    {"sldrPercHighlightsG", kHighlights, &P::mPerceptual_Touch_Light_Value_G, &P::mPerceptual_Touch_Light_G_Enabled, E::Light, 1, kNoHighlights},
    {"sldrPercShadowsB", kShadows, &P::mPerceptual_Touch_Dark_Value_B, &P::mPerceptual_Touch_Dark_B_Enabled, E::Dark, 1, kNoShadows},
    {"sldrPercMiddleB", kMiddleLabel, &P::mPerceptual_Touch_Middle_Value_B, &P::mPerceptual_Touch_Middle_B_Enabled, E::Gamma, 5, kNoGamma},
    {"sldrPercHighlightsB", kHighlights, &P::mPerceptual_Touch_Light_Value_B, &P::mPerceptual_Touch_Light_B_Enabled, E::Light, 1, kNoHighlights},
    {"sldrPercShadowsRGB", kShadows, &P::mPerceptual_Touch_Dark_Value_RGB, &P::mPerceptual_Touch_Dark_RGB_Enabled, E::Dark, 1, kNoShadows},
    {"sldrPercMiddleRGB", kMiddleLabel, &P::mPerceptual_Touch_Middle_Value_RGB, &P::mPerceptual_Touch_Middle_RGB_Enabled, E::Gamma, kAmber, kNoGamma},
    {"sldrPercHighlightsRGB", kHighlights, &P::mPerceptual_Touch_Light_Value_RGB, &P::mPerceptual_Touch_Light_RGB_Enabled, E::Light, 1, kNoHighlights},
    {"sldrPercContrast", "Contrast", &P::mPerceptual_Contrast_Touch_Value, &P::mPerceptual_Contrast_Touch_Enabled, E::Tenth, 1, kNoTenth},
    {"sldrPercBrightness", "Brightness", &P::mPerceptual_Brightness_Touch_Value, &P::mPerceptual_Brightness_Touch_Enabled, E::Brightness, 5, kNoBrightness},
    // Mirrors the absolute one and writes nothing of its own.
    {"sldrPercColorFilter", "Color Filter", nullptr, nullptr, E::Tenth, 3, kNoTenth},

    {"sldrAbsShadowsR", kShadows, &P::mDark_Touch_Value_R, &P::mDark_Touch_R_Enabled, E::Dark, 3, kNoShadows},
    {"sldrAbsMiddleR", kMiddleLabel, &P::mMiddle_Touch_Value_R, &P::mMiddle_Touch_R_Enabled, E::Gamma, 3, kNoGamma},
    {"sldrAbsHighlightsR", kHighlights, &P::mLight_Touch_Value_R, &P::mLight_Touch_R_Enabled, E::Light, 4, kNoHighlights},
    {"sldrAbsShadowsG", kShadows, &P::mDark_Touch_Value_G, &P::mDark_Touch_G_Enabled, E::Dark, 3, kNoShadows},
    {"sldrAbsMiddleG", kMiddleLabel, &P::mMiddle_Touch_Value_G, &P::mMiddle_Touch_G_Enabled, E::Gamma, 3, kNoGamma},
    {"sldrAbsHighlightsG", kHighlights, &P::mLight_Touch_Value_G, &P::mLight_Touch_G_Enabled, E::Light, 4, kNoHighlights},
    {"sldrAbsShadowsB", kShadows, &P::mDark_Touch_Value_B, &P::mDark_Touch_B_Enabled, E::Dark, 3, kNoShadows},
    {"sldrAbsMiddleB", kMiddleLabel, &P::mMiddle_Touch_Value_B, &P::mMiddle_Touch_B_Enabled, E::Gamma, 3, kNoGamma},
    {"sldrAbsHighlightsB", kHighlights, &P::mLight_Touch_Value_B, &P::mLight_Touch_B_Enabled, E::Light, 4, kNoHighlights},
    {"sldrAbsShadowsRGB", kShadows, &P::mDark_Touch_Value_RGB, &P::mDark_Touch_RGB_Enabled, E::Dark, 3, kNoShadows},
    {"sldrAbsMiddleRGB", kMiddleLabel, &P::mMiddle_Touch_Value_RGB, &P::mMiddle_Touch_RGB_Enabled, E::Gamma, 3, kNoGamma},
    {"sldrAbsHighlightsRGB", kHighlights, &P::mLight_Touch_Value_RGB, &P::mLight_Touch_RGB_Enabled, E::Light, 3, kNoHighlights},
    {"sldrAbsContrast", "Contrast", &P::mContrast_Touch_Value, &P::mContrast_Touch_Enabled, E::Contrast, 4, kNoContrast},
    {"sldrAbsBrightness", "Brightness", &P::mBrightness_Touch_Value, &P::mBrightness_Touch_Enabled, E::Brightness, 4, kNoBrightness},
    {"sldrAbsColorFilter", "Color Filter", &P::mColor_Intensity_Touch_Value, &P::mColor_Touch_Enabled, E::Tenth, 4, kNoTenth},
};
// The perceptual picker has null members because, like its slider, it stores nothing itself. Code
// that writes through this table must test for null first.
const std::vector<SPanePicker> kFinalTouchPickers = {
    {"colrPickPercColorFilter", "sldrPercColorFilter", nullptr, nullptr, nullptr},
    {"colrPickAbsColorFilter", "sldrAbsColorFilter", &P::mColor_Touch_Value_R, &P::mColor_Touch_Value_G,
     &P::mColor_Touch_Value_B},
};

// The single slider writes through the mode's own description (see
// CUserParamsPhotoshop::singleValueIn); its range and scheme come from there too.
const std::vector<SPaneSlider> kGeneric = {
    {CPaneControls::kGenericSlider, "", nullptr, nullptr, E::Tenth, 1, kMiddle},
};
const std::vector<SPanePicker> kColorFilterPickers = {
    {CPaneControls::kGenericPicker, CPaneControls::kGenericSlider, &P::mColor_Value_R, &P::mColor_Value_G,
     &P::mColor_Value_B},
};
// Sliders and Pickers return references, so even the empty answer needs an object that outlives
// the call.
const std::vector<SPaneSlider> kNoSliders;
const std::vector<SPanePicker> kNoPickers;

// As a colour picker holds a component: a whole number.
float asComponent(float value)
{
    // The cast cuts the fraction and does not round: 127.9 becomes 127.
    return static_cast<float>(static_cast<int>(value));
}

} // namespace

// A number without a mode, such as 16, gives None just as Batch does, so callers get empty tables
// and need no check of their own.
CPaneControls::EPane CPaneControls::PaneOf(int mode)
{
    const CModeCatalog::Mode* m = CModeCatalog::ByNumber(mode);
    return m ? m->pane : EPane::None;
}

// The returned reference is to a table in this file, shared by all callers. The tables are filled
// while the program starts, so code that runs during another file's static initialisation may find
// them still empty.
const std::vector<SPaneSlider>& CPaneControls::Sliders(int mode)
{
    switch (PaneOf(mode)) {
    case EPane::Advanced: return kAdvanced;
    case EPane::FinalTouch: return kFinalTouch;
    case EPane::Generic: return kGeneric;
    // Two modes share this pane, so the mode itself decides. Anything but Adjustments gets the
    // Smart Levels table, which a further mode on this pane would get too.
    case EPane::ThreeSliders: return mode == GUIMode_Adjustments ? kAdjustments : kSmartLevels;
    case EPane::None: break;
    }
    return kNoSliders;
}

const std::vector<SPanePicker>& CPaneControls::Pickers(int mode)
{
    switch (PaneOf(mode)) {
    case EPane::Advanced: return kAdvancedPickers;
    case EPane::FinalTouch: return kFinalTouchPickers;
    // Of the modes with a single slider, Color Filter alone also has a colour to choose.
    case EPane::Generic: return mode == GUIMode_ColorFilter ? kColorFilterPickers : kNoPickers;
    case EPane::ThreeSliders:
    case EPane::None: break;
    }
    return kNoPickers;
}

// Builds a complete record for factoryMode, then copies across just the fields that the Advanced
// pane has controls for. Everything else in params keeps its value, so the caller's record remains
// that of its own mode with the preset's slider settings laid over it.
void CPaneControls::WriteFactoryFields(int factoryMode, CUserParamsPhotoshop& params)
{
    const CUserParamsPhotoshop factory(factoryMode);
    const CSliderParams& from = factory;
    CSliderParams& to = params;
    for (const SPaneSlider& s : kAdvanced) {
        // The AutoContrast row has no value member, and reading through a null member pointer is
        // undefined.
        if (s.value)
            to.*s.value = from.*s.value;
        // Copied without a test, so every row of kAdvanced must name a flag. Switched-off sliders
        // are copied too, which clears flags that params had set.
        to.*s.flag = from.*s.flag;
    }
    // Components are cut to whole numbers so that the record matches what the window would write
    // back from its picker.
    for (const SPanePicker& p : kAdvancedPickers) {
        to.*p.red = asComponent(from.*p.red);
        to.*p.green = asComponent(from.*p.green);
        to.*p.blue = asComponent(from.*p.blue);
    }
}

// Expects params to be a record already built for the mode, as MakeParams does, because fields
// without a control are not set here.
void CPaneControls::WriteStartFields(int mode, CUserParamsPhotoshop& params)
{
    switch (PaneOf(mode)) {
    case EPane::Advanced:
        // Advanced has no preset of its own to open with, so it takes the slider settings of
        // Automatic. Another mode on this pane takes those of its own record.
        WriteFactoryFields(mode == GUIMode_Advanced ? GUIMode_Automatic : mode, params);
        return;
    case EPane::ThreeSliders:
        // Both tables for this pane name a value and a flag in each row, so neither is tested for
        // null. A row without one, as kAdvanced has, would break this loop.
        for (const SPaneSlider& s : Sliders(mode)) {
            static_cast<CSliderParams&>(params).*s.value = static_cast<float>(s.start);
            // Each slider is switched on whatever its start value, so all three take part even
            // before the user moves one.
            static_cast<CSliderParams&>(params).*s.flag = true;
        }
        return;
    // The kGeneric row holds no member pointers, so the loop above cannot serve here. The record
    // itself says where its flag is, and a null answer means there is nothing to switch on. The
    // value is left alone; MakeParams may overwrite it afterwards.
    case EPane::Generic:
        // The single slider starts where the mode's record has it, switched on.
        if (bool* enabled = params.singleEnabledIn(params))
            *enabled = true;
        return;
    // Nothing is written for these panes, so the record stays as it was built.
    case EPane::FinalTouch:
    case EPane::None:
        return;
    }
}
