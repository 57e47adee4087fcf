#pragma once

#include "gui/IWgtPane.h"
#include "params/CUserParamsPhotoshop.h"
#include "ui_CWgtPaneGeneric.h"

class CColorPicker;

// The pane of the single-filter modes (17 to 30): one slider, described by
// the mode's record; the Color Filter mode adds a colour picker below it.
class CWgtPaneGenericImpl : public IWgtPane, public Ui::CWgtPaneGeneric
{
    Q_OBJECT

public:
    static constexpr int kSliderWidth = 240;

    CWgtPaneGenericImpl(QWidget* parentDialog, EGUIMode mode);

    // The slider's value, and its switch: a slider switched off turns the
    // filter off.
    void applyGUIParams(CUserParams& params) override;
    CThreadedCore* createThreadedCore(CARGBPlane* in, CARGBPlane* out, QObject* parent) override;

    // The Color Filter mode's picker; null in the other modes.
    CColorPicker* colorPicker() const { return mColorPicker; }

private:
    // The mode's record: its single-slider description and starting values.
    CUserParamsPhotoshop mModeParams;
    CColorPicker* mColorPicker = nullptr;
};
