/*
 * Translates between control records and run parameters by walking the tables that CPaneControls
 * holds for a mode, whose entries pair an object name with member pointers into CSliderParams.
 * write goes from record to parameters. factory and start go the other way: they build a
 * CUserParamsPhotoshop and read its fields, except that the three-slider and Final Touch panes
 * start from values in the table itself. Nothing is kept between calls; the object names alone
 * link the two sides.
 */
#include "presets/CPresetParams.h"

#include "params/CPaneControls.h"
#include "params/CUserParamsPhotoshop.h"

#include <algorithm>

namespace {

// The casts cut the fraction off, so a component of 127.9 becomes 127.
CPresetRecord::SColor colorOf(const CSliderParams& params, const SPanePicker& picker)
{
    return {static_cast<int>(params.*picker.red), static_cast<int>(params.*picker.green),
            static_cast<int>(params.*picker.blue)};
}

} // namespace

void CPresetParams::write(int mode, const CPresetRecord& record, CUserParams& params)
{
    // The member pointers of the tables are applied to the CSliderParams base of the record.
    CSliderParams& fields = params;
    if (CPaneControls::PaneOf(mode) == CPaneControls::EPane::Generic) {
        // Its values are not copied; it is only asked which field of the record is the mode's
        // single value and which its switch. Either may be null, and that half is then not
        // written.
        const CUserParamsPhotoshop description(mode);
        const auto it = record.mSliders.constFind(QString::fromLatin1(CPaneControls::kGenericSlider));
        if (it != record.mSliders.cend()) {
            if (float* value = description.singleValueIn(fields))
                *value = static_cast<float>(it->value);
            if (bool* enabled = description.singleEnabledIn(fields))
                *enabled = it->enabled;
        }
    } else {
        for (const SPaneSlider& s : CPaneControls::Sliders(mode)) {
            const auto it = record.mSliders.constFind(QString::fromLatin1(s.objectName));
            if (it == record.mSliders.cend())
                continue;
            // Value and switch are optional independently of each other, so an entry with only one
            // of them still writes that one.
            if (s.value)
                fields.*s.value = static_cast<float>(it->value);
            if (s.flag)
                fields.*s.flag = it->enabled;
        }
    }
    for (const SPanePicker& p : CPaneControls::Pickers(mode)) {
        const auto it = record.mColorPickers.constFind(QString::fromLatin1(p.objectName));
        // red stands for all three pointers: a picker writes its whole colour or nothing.
        if (it == record.mColorPickers.cend() || !p.red)
            continue;
        fields.*p.red = static_cast<float>(it->red);
        fields.*p.green = static_cast<float>(it->green);
        fields.*p.blue = static_cast<float>(it->blue);
    }
}

CPresetRecord CPresetParams::factory(int factoryMode)
{
    const CUserParamsPhotoshop preset(factoryMode);
    const CSliderParams& fields = preset;
    CPresetRecord record;
    for (const SPaneSlider& s : CPaneControls::Sliders(GUIMode_Advanced)) {
        const double value = s.value ? static_cast<double>(fields.*s.value) : CPaneControls::kStartValue;
        // Held to the record's range, so a preset value of 1200 would be entered as 1000.
        record.mSliders.insert(QString::fromLatin1(s.objectName),
                               {std::clamp(value, CPresetRecord::kValueMin, CPresetRecord::kValueMax), fields.*s.flag});
    }
    for (const SPanePicker& p : CPaneControls::Pickers(GUIMode_Advanced))
        record.mColorPickers.insert(QString::fromLatin1(p.objectName), colorOf(fields, p));
    return record;
}

CPresetRecord CPresetParams::start(int mode)
{
    CPresetRecord record;
    // Custom mode starts from the parameters of Advanced; other modes use their own.
    const CUserParamsPhotoshop params(mode == GUIMode_Custom ? GUIMode_Advanced : mode);
    const CSliderParams& fields = params;
    switch (CPaneControls::PaneOf(mode)) {
    case CPaneControls::EPane::Advanced:
        // Shows its (reset) record, every block off, until a preset is applied.
        for (const SPaneSlider& s : CPaneControls::Sliders(mode)) {
            const double value = s.value ? static_cast<double>(fields.*s.value) : CPaneControls::kStartValue;
            record.mSliders.insert(QString::fromLatin1(s.objectName), {value, fields.*s.flag});
        }
        for (const SPanePicker& p : CPaneControls::Pickers(mode))
            record.mColorPickers.insert(QString::fromLatin1(p.objectName), colorOf(fields, p));
        break;
    case CPaneControls::EPane::Generic:
        // Without a single value the record gets no slider entry, and write then leaves the
        // parameters' slider fields alone.
        if (params.mSingleValue)
            record.mSliders.insert(QString::fromLatin1(CPaneControls::kGenericSlider),
                                   {static_cast<double>(*params.mSingleValue), true});
        for (const SPanePicker& p : CPaneControls::Pickers(mode))
            record.mColorPickers.insert(QString::fromLatin1(p.objectName), colorOf(fields, p));
        break;
    // The start values come from the table and not from params, and the sliders begin switched on.
    case CPaneControls::EPane::ThreeSliders:
        for (const SPaneSlider& s : CPaneControls::Sliders(mode))
            record.mSliders.insert(QString::fromLatin1(s.objectName), {s.start, true});
        break;
    // As for the three sliders, but each block begins switched off.
    case CPaneControls::EPane::FinalTouch:
        for (const SPaneSlider& s : CPaneControls::Sliders(mode))
            record.mSliders.insert(QString::fromLatin1(s.objectName), {s.start, false});
        break;
    case CPaneControls::EPane::None:
        break;
    }
    return record;
}

void CPresetParams::resetSliders(CPresetRecord& record)
{
    // Only sliders already in the record are changed: no name is added, and colour pickers and
    // check boxes keep their state.
    for (CPresetRecord::SSlider& slider : record.mSliders)
        slider = {CPaneControls::kStartValue, false};
}
