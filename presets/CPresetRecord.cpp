/*
 * Compares and merges control records map by map.
 */
#include "presets/CPresetRecord.h"

bool CPresetRecord::isEmpty() const
{
    return mSliders.isEmpty() && mColorPickers.isEmpty() && mCheckBoxes.isEmpty();
}

void CPresetRecord::overlay(const CPresetRecord& other)
{
    // insert replaces the value of a name that is already there: a slider at 300 here and 700 in
    // other ends at 700. An empty other changes nothing.
    for (auto it = other.mSliders.cbegin(); it != other.mSliders.cend(); ++it)
        mSliders.insert(it.key(), it.value());
    for (auto it = other.mColorPickers.cbegin(); it != other.mColorPickers.cend(); ++it)
        mColorPickers.insert(it.key(), it.value());
    for (auto it = other.mCheckBoxes.cbegin(); it != other.mCheckBoxes.cend(); ++it)
        mCheckBoxes.insert(it.key(), it.value());
}

bool CPresetRecord::operator==(const CPresetRecord& o) const
{
    return mSliders == o.mSliders && mColorPickers == o.mColorPickers && mCheckBoxes == o.mCheckBoxes;
}
