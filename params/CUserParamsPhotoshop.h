#pragma once

#include "params/CUserParams.h"
#include "params/EGUIMode.h"

#include <string>

using DisplayConversion = double (*)(double);

// The record with the mode presets, and for a single-filter mode the
// description of the one slider the user edits.
class CUserParamsPhotoshop : public CUserParams
{
public:
    CUserParamsPhotoshop();
    explicit CUserParamsPhotoshop(int mode);
    CUserParamsPhotoshop(const CUserParamsPhotoshop& other);
    CUserParamsPhotoshop& operator=(const CUserParamsPhotoshop& other);

    // The mode's name; empty (after a debug warning) for a value without one.
    static std::string getModeAsString(int mode);

    float* mSingleValue = nullptr;
    std::string mSingleLabel;
    int32_t mSingleKind = 0;
    float mSingleMin = 0;
    float mSingleMax = 0;
    DisplayConversion mSingleToDisplay = nullptr;
    DisplayConversion mSingleFromDisplay = nullptr;

private:
    void applyPreset(int mode);
    void applyAutomatic();
    void applyPortrait();
    void applyMacro();
    void applyLandscape();
    void applySingleFilter(int mode);
};
