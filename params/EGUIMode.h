/*
 * Gives the user-interface modes their numbers and tells the single-filter ones apart by range
 * alone. Modes travel as plain int, as in CUserParamsPhotoshop, so a number without an enumerator
 * can reach the test.
 */
#pragma once

// The user-interface modes. 17 to 30 are the single-filter modes; 16 and 31
// have no name.
enum EGUIMode {
    GUIMode_Automatic = 0,
    GUIMode_AutomaticPro = 1,
    GUIMode_AutoContrast = 2,
    GUIMode_AutoLevels = 3,
    GUIMode_AutoColor = 4,
    GUIMode_AutoSaturation = 5,
    GUIMode_Portrait = 6,
    GUIMode_PortraitPro = 7,
    GUIMode_Macro = 8,
    GUIMode_MacroPro = 9,
    GUIMode_Landscape = 10,
    GUIMode_LandscapePro = 11,
    GUIMode_Advanced = 12,
    GUIMode_Custom = 13,
    GUIMode_Batch = 14,
    GUIMode_FinalTouch = 15,
    GUIMode_SmartSharpness = 17,
    GUIMode_SmartBlur = 18,
    GUIMode_AddIllumination = 19,
    GUIMode_AddDigitalFlash = 20,
    GUIMode_Saturation = 21,
    GUIMode_SmartContrast = 22,
    GUIMode_SmartBrightness = 23,
    GUIMode_SmartGamma = 24,
    GUIMode_BWSpotsRemoval = 25,
    GUIMode_NoiseReduction = 26,
    GUIMode_MoireReduction = 27,
    GUIMode_Temperature = 28,
    GUIMode_SingleAutoColor = 29,
    GUIMode_ColorFilter = 30,
    GUIMode_SmartLevels = 32,
    GUIMode_Adjustments = 33,
};

// Both ends count: 17 and 30 give true, 16 and 32 give false. Renumbering a mode can therefore
// change how it is treated.
constexpr bool IsSingleFilterMode(int mode) { return mode >= 17 && mode <= 30; }
