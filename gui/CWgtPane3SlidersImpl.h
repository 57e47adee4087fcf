#pragma once

#include "gui/IWgtPane.h"
#include "ui_CWgtPane3Sliders.h"

// The pane of Smart Levels (32) and Adjustments (33): three sliders, set by
// the mode.
class CWgtPane3SlidersImpl : public IWgtPane, public Ui::CWgtPane3Sliders
{
    Q_OBJECT

public:
    CWgtPane3SlidersImpl(QWidget* parentDialog, EGUIMode mode);

    // Each slider's value and switch; nothing for a mode without sliders.
    void applyGUIParams(CUserParams& params) override;
    CThreadedCore* createThreadedCore(CARGBPlane* in, CARGBPlane* out, QObject* parent) override;

private:
    void setSliders();
};
