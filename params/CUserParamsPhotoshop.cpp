/*
 * Turns a mode number into a filled run record. applyPreset picks the branch: full presets write a
 * fixed set of slider fields, Pro variants write their base preset and then override parts of it,
 * and single-filter modes go through a table that also records which slider is active, with its
 * label, range and conversions. That active slider is held as pointers into the record itself, so
 * copying has to redirect them, which the assignment operator does with the offset helpers at the
 * end.
 */
#include "params/CUserParamsPhotoshop.h"

#include "Utility/MessageBox.h"
#include "params/CModeCatalog.h"

#include <cstddef>

namespace {

// Null for a number the catalogue does not know. Otherwise the pointer refers to the catalogue
// entry's own string, so it must not be freed or kept beyond that entry.
const char* modeName(int mode)
{
    const CModeCatalog::Mode* m = CModeCatalog::ByNumber(mode);
    return m ? m->name.c_str() : nullptr;
}

} // namespace

CUserParamsPhotoshop::CUserParamsPhotoshop() = default;

// The base constructor has already reset the record, so the preset lands on zeros and clear flags.
CUserParamsPhotoshop::CUserParamsPhotoshop(int mode)
{
    applyPreset(mode);
}

// Copies the base part and leaves the rest to the assignment operator, so the redirecting of the
// slider pointers is written only once. A defaulted copy constructor would keep pointers into the
// source.
CUserParamsPhotoshop::CUserParamsPhotoshop(const CUserParamsPhotoshop& other)
    : CUserParams(other)
{
    *this = other;
}

// Each new member of this class needs a line here, since the operator is written by hand.
// Assigning a record to itself is harmless: the offset is taken and applied on the same object,
// which gives the same addresses back.
CUserParamsPhotoshop& CUserParamsPhotoshop::operator=(const CUserParamsPhotoshop& other)
{
    CUserParams::operator=(other);
    // The slider pointers refer into their own record: a copy must point at
    // its own fields, not at the source's, which may be gone by the time the
    // copy is read.
    mSingleValue = other.singleValueIn(*this);
    mSingleEnabled = other.singleEnabledIn(*this);
    mSingleLabel = other.mSingleLabel;
    mSingleKind = other.mSingleKind;
    mSingleMin = other.mSingleMin;
    mSingleMax = other.mSingleMax;
    mSingleToDisplay = other.mSingleToDisplay;
    mSingleFromDisplay = other.mSingleFromDisplay;
    return *this;
}

// Returns a copy of the name, so the caller does not depend on the catalogue. An unknown number
// raises a debug warning and gives an empty string.
std::string CUserParamsPhotoshop::getModeAsString(int mode)
{
    if (const char* name = modeName(mode))
        return name;
    ShowDebugWarning("Debug Warning", "Unknown mode in getModeAsString " + std::to_string(mode));
    return std::string();
}

// Also the base of AutomaticPro. Fields not named here keep what they held, which holds for all
// the presets.
void CUserParamsPhotoshop::applyAutomatic()
{
    SemaroLevelValue = 500; SemaroLevel2Value = 500; SemaroLevel3Value = 100;
    SemaroLevelEnabled = SemaroLevel2Enabled = SemaroLevel3Enabled = true;
    Contrast2Value = 100; Contrast2Enabled = true;
    BilinearFilteringValue = 250; BilinearFilteringEnabled = true;
    // Brightness, clarity and digital flash get a value with the switch off, so turning one on
    // later starts from this value and not from 0.
    Brightness2Value = 600; Brightness2Enabled = false;
    ClarityFilterValue = 600; ClarityFilterEnabled = false;
    mDigital_Flash_Value = 700; DigitalFlashEnabled = false;
    mAuto_Color_Value = 570; mAuto_Color_Enabled = true;
    SaturationValue = 600; SaturationEnabled = true;
    // Full fade is 1.0 on this field, not 1000.
    mFade_Value = 1.0f; mFade_Enabled = true;
    mMoire_Value = 0; Moire_Enabled = true;
}

// Works through the three perceptual levels and leaves the Semaro levels alone; PortraitPro
// therefore has to set both their values and their flags.
void CUserParamsPhotoshop::applyPortrait()
{
    mAuto_Color_Enabled = true; mAuto_Color_Value = 700;
    PerceptualLightEnabled = true; PerceptualLight = 600;
    PerceptualMiddleEnabled = true; PerceptualMiddle = 500;
    PerceptualDarkEnabled = true; PerceptualDark = 500;
    Contrast2Enabled = true; Contrast2Value = 550;
    SaltPepperEnabled = false; SaltPepperValue = 500;
    mFade_Enabled = true; mFade_Value = 1.0f;
}

// The third level is switched on with value 0, and MacroPro keeps it that way.
void CUserParamsPhotoshop::applyMacro()
{
    SemaroLevelValue = 513; SemaroLevel2Value = 513; SemaroLevel3Value = 0;
    SemaroLevelEnabled = SemaroLevel2Enabled = SemaroLevel3Enabled = true;
    BilinearFilteringValue = 251; BilinearFilteringEnabled = true;
    SaltPepperValue = 218; SaltPepperEnabled = true;
    ClarityFilterValue = 600; ClarityFilterEnabled = false;
    mDigital_Flash_Value = 300; DigitalFlashEnabled = false;
    SaturationValue = 700; SaturationEnabled = true;
    mFade_Value = 1.0f; mFade_Enabled = true;
}

void CUserParamsPhotoshop::applyLandscape()
{
    SemaroLevelValue = 293; SemaroLevel2Value = 293; SemaroLevel3Value = 150;
    SemaroLevelEnabled = SemaroLevel2Enabled = SemaroLevel3Enabled = true;
    BilinearFilteringValue = 250; BilinearFilteringEnabled = true;
    Contrast2Value = 100; Contrast2Enabled = true;
    Brightness2Value = 600; Brightness2Enabled = false;
    ClarityFilterValue = 600; ClarityFilterEnabled = false;
    mDigital_Flash_Value = 600; DigitalFlashEnabled = false;
    SaturationValue = 700; SaturationEnabled = true;
    mFade_Value = 1.0f; mFade_Enabled = true;
}

// Writes only the fields the mode names and clears nothing first. On a record that already holds
// another preset, that preset's remaining values and flags stay, so start from a reset record for
// a pure preset.
void CUserParamsPhotoshop::applyPreset(int mode)
{
    switch (mode) {
    case GUIMode_Automatic:
        applyAutomatic();
        break;
    // The base preset must come first, or it would overwrite the overrides. Here the first two
    // levels go from 500 to 740, digital flash from 700 to 600 with its switch still off, and
    // saturation from 600 to 800; the third level stays at 100.
    case GUIMode_AutomaticPro:
        applyAutomatic();
        SemaroLevelValue = SemaroLevel2Value = 740;
        mDigital_Flash_Value = 600;
        SaturationValue = 800;
        break;
    case GUIMode_AutoContrast:
        AutoContrast_Enabled = true; Contrast2Enabled = true; Contrast2Value = 1000;
        break;
    case GUIMode_AutoLevels:
        PerceptualLightEnabled = true; PerceptualLight = 800;
        PerceptualMiddleEnabled = true; PerceptualMiddle = 500;
        PerceptualDarkEnabled = true; PerceptualDark = 800;
        break;
    case GUIMode_AutoColor:
        mAuto_Color_Enabled = true; mAuto_Color_Value = 700;
        break;
    case GUIMode_AutoSaturation:
        SaturationEnabled = true; SaturationValue = 750;
        break;
    case GUIMode_Portrait:
        applyPortrait();
        break;
    case GUIMode_PortraitPro:
        applyPortrait();
        SemaroLevelValue = 500; SemaroLevel2Value = 500; SemaroLevel3Value = 100;
        SemaroLevelEnabled = SemaroLevel2Enabled = SemaroLevel3Enabled = true;
        SaturationValue = 600; SaturationEnabled = true;
        mMoire_Value = 0; Moire_Enabled = true;
        break;
    case GUIMode_Macro:
        applyMacro();
        break;
    case GUIMode_MacroPro:
        applyMacro();
        SemaroLevelValue = SemaroLevel2Value = 750;
        SaturationValue = 750;
        break;
    case GUIMode_Landscape:
        applyLandscape();
        break;
    // Same order as the other Pro modes: the first two levels rise from 293 to 700, the third
    // drops from 150 to 100 and saturation goes from 700 to 800.
    case GUIMode_LandscapePro:
        applyLandscape();
        SemaroLevelValue = SemaroLevel2Value = 700;
        SemaroLevel3Value = 100;
        SaturationValue = 800;
        break;
    // These modes are known but have no preset in this switch, so the record stays as it is and no
    // warning appears.
    case GUIMode_Advanced:
    case GUIMode_Custom:
    case GUIMode_FinalTouch:
    case GUIMode_SmartLevels:
    case GUIMode_Adjustments:
        break;
    default:
        // This test guards the table lookup in applySingleFilter, which does no range check of its
        // own. Any other number leaves the record unchanged and raises a warning.
        if (IsSingleFilterMode(mode))
            applySingleFilter(mode);
        else
            ShowDebugWarning("Error", "unknown mode in CUserParams");
        break;
    }
}

// Switches on one slider, gives it its starting value and makes it the active one. The mode must
// be a single-filter mode.
void CUserParamsPhotoshop::applySingleFilter(int mode)
{
    using E = EDisplayConversion;
    struct SSingle {
        bool CSliderParams::*flag;
        float CSliderParams::*value;
        float initial;
        const char* label;
        int kind;
        E conversion;
    };
    // Row order is part of the logic: rows are found by mode number, counted from
    // GUIMode_SmartSharpness. A new single-filter mode needs its row at the matching place, and
    // moving a row alone would give modes the wrong slider.
    static const SSingle kSingles[] = {
        {&CSliderParams::SemaroLevelEnabled, &CSliderParams::SemaroLevelValue, 0, "Sharpness I", 6, E::Sharpness},
        {&CSliderParams::SemaroLevel3Enabled, &CSliderParams::SemaroLevel3Value, 0, "Smart Blur", 9, E::Thousandth},
        {&CSliderParams::ClarityFilterEnabled, &CSliderParams::ClarityFilterValue, 0, "Illumination", 7, E::Hundredth},
        {&CSliderParams::DigitalFlashEnabled, &CSliderParams::mDigital_Flash_Value, 0, "Digital Flash", 8, E::Tenth},
        {&CSliderParams::SaturationEnabled, &CSliderParams::SaturationValue, 500, "Saturation", 8, E::Hundredth},
        {&CSliderParams::Contrast2Enabled, &CSliderParams::Contrast2Value, 0, "Contrast", 1, E::Tenth},
        {&CSliderParams::Brightness2Enabled, &CSliderParams::Brightness2Value, 500, "Brightness", 2, E::Brightness},
        {&CSliderParams::PerceptualGammaEnabled, &CSliderParams::PerceptualGamma, 500, "Gamma", 12, E::Gamma},
        {&CSliderParams::SaltPepperEnabled, &CSliderParams::SaltPepperValue, 0, "B&W Spots", 1, E::Spots},
        {&CSliderParams::BilinearFilteringEnabled, &CSliderParams::BilinearFilteringValue, 0, "Noise", 1, E::Noise},
        {&CSliderParams::Moire_Enabled, &CSliderParams::mMoire_Value, 0, "Moire", 1, E::Moire},
        {&CSliderParams::Temperature_Enabled, &CSliderParams::Temperature_Value, 0, "Temperature", 11, E::Temperature},
        {&CSliderParams::mAuto_Color_Enabled, &CSliderParams::mAuto_Color_Value, 0, "AutoColor", 1, E::Tenth},
        {&CSliderParams::mColor_Effect_Intensity_Enabled, &CSliderParams::mColor_Effect_Intensity_Value, 0,
         "Color Filter", 11, E::Tenth},
    };
    // The fifth mode of the range gives index 4, the Saturation row: SaturationEnabled becomes
    // true, SaturationValue 500 and the label "Saturation".
    const SSingle& s = kSingles[mode - GUIMode_SmartSharpness];
    const SDisplayConversion& conversion = CDisplayConversions::get(s.conversion);
    CSliderParams& sliders = *this;
    sliders.*s.flag = true;
    sliders.*s.value = s.initial;
    // These point into this very record, so a change made through them is a change of the slider
    // field itself. They are valid only as long as the record lives.
    mSingleValue = &(sliders.*s.value);
    mSingleEnabled = &(sliders.*s.flag);
    mSingleLabel = s.label;
    mSingleKind = s.kind;
    mSingleMin = static_cast<float>(conversion.rangeStart);
    mSingleMax = static_cast<float>(conversion.rangeEnd);
    mSingleToDisplay = conversion.toDisplay;
    mSingleFromDisplay = conversion.fromDisplay;
    // The colour filter needs a colour besides its intensity and starts with pure green; the other
    // single filters leave the colour fields untouched.
    if (mode == GUIMode_ColorFilter) {
        mColor_Value_R = 0;
        mColor_Value_G = 255;
        mColor_Value_B = 0;
    }
}

namespace {

// The same field of another slider block; null unless the pointer lies
// inside this block.
template <class T> T* sameFieldIn(const CSliderParams& own, const T* field, CSliderParams& other)
{
    if (!field)
        return nullptr;
    // Measured from the start of the slider block, not of the whole record, since the reference
    // already refers to that base part.
    const char* base = reinterpret_cast<const char*>(&own);
    const ptrdiff_t offset = reinterpret_cast<const char*>(field) - base;
    // The sign is tested before the cast because a small negative offset would wrap round and
    // pass: -1 as size_t plus 4 bytes for a float gives 3. The second test demands that the whole
    // field, not just its first byte, fits in the block.
    if (offset < 0 || static_cast<size_t>(offset) + sizeof(T) > sizeof(CSliderParams))
        return nullptr;
    // Both blocks have the same type and so the same layout; a field 4 bytes into one lies 4 bytes
    // into the other.
    return reinterpret_cast<T*>(reinterpret_cast<char*>(&other) + offset);
}

} // namespace

// Called on the source of a copy with the target as argument: it takes the offset of the source's
// active value and returns the address of that field in the target.
float* CUserParamsPhotoshop::singleValueIn(CSliderParams& other) const
{
    return sameFieldIn<float>(*this, mSingleValue, other);
}

bool* CUserParamsPhotoshop::singleEnabledIn(CSliderParams& other) const
{
    return sameFieldIn<bool>(*this, mSingleEnabled, other);
}
