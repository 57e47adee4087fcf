#pragma once

#include "params/CDisplayConversions.h"
#include "params/CUserParams.h"
#include "params/EGUIMode.h"

#include <string>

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

    // The single filter's value and switch in this record's slider block.
    float* mSingleValue = nullptr;
    bool* mSingleEnabled = nullptr;
    std::string mSingleLabel;
    int32_t mSingleKind = 0;
    float mSingleMin = 0;
    float mSingleMax = 0;
    DisplayConversion mSingleToDisplay = nullptr;
    DisplayConversion mSingleFromDisplay = nullptr;

    // The same two fields in another record's slider block (null when this
    // record describes no single slider), so that a pane made for a mode can
    // write into any record.
    float* singleValueIn(CSliderParams& other) const;
    bool* singleEnabledIn(CSliderParams& other) const;

private:
    void applyPreset(int mode);
    void applyAutomatic();
    void applyPortrait();
    void applyMacro();
    void applyLandscape();
    void applySingleFilter(int mode);
};
