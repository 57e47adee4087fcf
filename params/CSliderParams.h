/*
 * Holds the slider values and switches of a run as plain data, with one method that logs them.
 * CUserParams inherits the block and resets it by assigning a fresh object, so the initialisers
 * here are the reset values. Presets and single-filter modes fill the fields, the latter through
 * member pointers. A copied record finds its active slider again by byte offset within this block,
 * which works because the block has the same layout in every record.
 */
#pragma once

// The slider block of a run: values on a 0..1000 scale unless noted, each
// with its enable flag. Reset leaves every value 0 and every flag clear.
struct CSliderParams
{
    // Value and flag are independent: a preset may store a value and leave its flag clear, so read
    // both.
    float Temperature_Value = 0; bool Temperature_Enabled = false;
    float GammaCorrectionValue = 0; bool GammaCorrectionEnabled = false;
    float BilinearFilteringValue = 0; bool BilinearFilteringEnabled = false;
    float ContrastValue = 0; bool ContrastEnabled = false;
    // The presets and the single Contrast mode write this pair, not ContrastValue.
    float Contrast2Value = 0; bool Contrast2Enabled = false;
    // A switch without a value of its own; the AutoContrast preset sets it together with
    // Contrast2Value at 1000.
    bool AutoContrast_Enabled = false;
    float BrightnessValue = 0; bool BrightnessEnabled = false;
    // The single Brightness mode starts at 500, while Automatic and Landscape store 600 with the
    // flag clear.
    float Brightness2Value = 0; bool Brightness2Enabled = false;
    float ClarityFilterValue = 0; bool ClarityFilterEnabled = false;
    // The two names follow different patterns but belong together: the single Digital Flash mode
    // pairs them.
    bool DigitalFlashEnabled = false; float mDigital_Flash_Value = 0;
    float SaturationValue = 0; bool SaturationEnabled = false;
    float SaltPepperValue = 0; bool SaltPepperEnabled = false;
    // The presets that use these three levels give the first two the same value and the third its
    // own, such as 500, 500 and 100 in Automatic. Each still has its own flag, and the first and
    // third also serve alone as single filters.
    float SemaroLevelValue = 0; bool SemaroLevelEnabled = false;
    float SemaroLevel2Value = 0; bool SemaroLevel2Enabled = false;
    float SemaroLevel3Value = 0; bool SemaroLevel3Enabled = false;
    bool PerceptualDarkEnabled = false; float PerceptualDark = 0;
    bool PerceptualMiddleEnabled = false; float PerceptualMiddle = 0;
    bool PerceptualLightEnabled = false; float PerceptualLight = 0;
    // The single Gamma mode starts this at 500, not at the reset value of 0.
    bool PerceptualGammaEnabled = false; float PerceptualGamma = 0;
    bool mAbsolute_Dark_Enabled = false; float mAbsolute_Dark_Value = 0;
    bool mAbsolute_Middle_Enabled = false; float mAbsolute_Middle_Value = 0;
    bool mAbsolute_Light_Enabled = false; float mAbsolute_Light_Value = 0;
    // The presets write 1.0 here, so this value does not follow the 0..1000 scale.
    bool mFade_Enabled = false; float mFade_Value = 0;
    bool mPerceptual_Touch_Dark_Enabled = false;
    float mContrast_Touch_Value = 0; bool mContrast_Touch_Enabled = false;
    float mBrightness_Touch_Value = 0; bool mBrightness_Touch_Enabled = false;
    float mPerceptual_Contrast_Touch_Value = 0; bool mPerceptual_Contrast_Touch_Enabled = false;
    float mPerceptual_Brightness_Touch_Value = 0; bool mPerceptual_Brightness_Touch_Enabled = false;

    // The names in the six groups from here on follow one pattern, prefix plus _Value_ or channel
    // plus _Enabled, because the listing macro pastes them together. Rename a suffix in one group
    // and listSliders no longer compiles.
    float mPerceptual_Touch_Dark_Value_RGB = 0, mPerceptual_Touch_Dark_Value_R = 0,
          mPerceptual_Touch_Dark_Value_G = 0, mPerceptual_Touch_Dark_Value_B = 0;
    bool mPerceptual_Touch_Dark_RGB_Enabled = false, mPerceptual_Touch_Dark_R_Enabled = false,
         mPerceptual_Touch_Dark_G_Enabled = false, mPerceptual_Touch_Dark_B_Enabled = false;
    float mPerceptual_Touch_Middle_Value_RGB = 0, mPerceptual_Touch_Middle_Value_R = 0,
          mPerceptual_Touch_Middle_Value_G = 0, mPerceptual_Touch_Middle_Value_B = 0;
    bool mPerceptual_Touch_Middle_RGB_Enabled = false, mPerceptual_Touch_Middle_R_Enabled = false,
         mPerceptual_Touch_Middle_G_Enabled = false, mPerceptual_Touch_Middle_B_Enabled = false;
    float mPerceptual_Touch_Light_Value_RGB = 0, mPerceptual_Touch_Light_Value_R = 0,
          mPerceptual_Touch_Light_Value_G = 0, mPerceptual_Touch_Light_Value_B = 0;
    bool mPerceptual_Touch_Light_RGB_Enabled = false, mPerceptual_Touch_Light_R_Enabled = false,
         mPerceptual_Touch_Light_G_Enabled = false, mPerceptual_Touch_Light_B_Enabled = false;

    float mDark_Touch_Value_RGB = 0, mDark_Touch_Value_R = 0, mDark_Touch_Value_G = 0, mDark_Touch_Value_B = 0;
    bool mDark_Touch_RGB_Enabled = false, mDark_Touch_R_Enabled = false, mDark_Touch_G_Enabled = false,
         mDark_Touch_B_Enabled = false;
    float mMiddle_Touch_Value_RGB = 0, mMiddle_Touch_Value_R = 0, mMiddle_Touch_Value_G = 0,
          mMiddle_Touch_Value_B = 0;
    bool mMiddle_Touch_RGB_Enabled = false, mMiddle_Touch_R_Enabled = false, mMiddle_Touch_G_Enabled = false,
         mMiddle_Touch_B_Enabled = false;
    float mLight_Touch_Value_RGB = 0, mLight_Touch_Value_R = 0, mLight_Touch_Value_G = 0, mLight_Touch_Value_B = 0;
    bool mLight_Touch_RGB_Enabled = false, mLight_Touch_R_Enabled = false, mLight_Touch_G_Enabled = false,
         mLight_Touch_B_Enabled = false;

    bool mColor_Touch_Enabled = false;
    float mColor_Intensity_Touch_Value = 0;
    float mColor_Touch_Value_R = 0, mColor_Touch_Value_G = 0, mColor_Touch_Value_B = 0;
    // Colour components; the Color Filter mode writes 0, 255 and 0.
    float mColor_Value_R = 0, mColor_Value_G = 0, mColor_Value_B = 0;
    float mColor_Effect_Intensity_Value = 0; bool mColor_Effect_Intensity_Enabled = false;
    // Value 0 with the flag set is a legitimate state: Automatic and PortraitPro store exactly
    // that.
    float mMoire_Value = 0; bool Moire_Enabled = false;
    bool mAuto_Color_Enabled = false; float mAuto_Color_Value = 0;
    bool Noise_Cleaner_Off = false;

    // The slider listing, at level 4.
    void listSliders(const char* tag) const;
};
