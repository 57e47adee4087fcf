#pragma once

#include "gui/IWgtPane.h"
#include "params/CPaneControls.h"
#include "ui_CWgtPaneFinalTouch.h"

// The pane of mode 15: tone corrections of the Advanced result, levels per
// channel and overall, contrast, brightness and a colour filter, each in a
// perceptual and an absolute variant. Every control starts switched off at
// the value that changes nothing. The two colour filters are one setting
// shown on both tabs: each follows the other.
class CWgtPaneFinalTouchImpl : public IWgtPane, public Ui::CWgtPaneFinalTouch
{
    Q_OBJECT

public:
    explicit CWgtPaneFinalTouchImpl(QWidget* parentDialog);

    // The touch fields; the perceptual colour filter writes nothing of its
    // own (it always equals the absolute one).
    void applyGUIParams(CUserParams& params) override;
    CThreadedCore* createThreadedCore(CARGBPlane* in, CARGBPlane* out, QObject* parent) override;
    // Whatever the name: every control off at its neutral value.
    void loadFactoryValues(const QString& name) override;
    // "Automatic", which the window then selects to reset this pane.
    void addExtraPresetEntries(QComboBox* list) override;

public Q_SLOTS:
    void coreStarted() override;
    void coreFinished(bool completed) override;

private Q_SLOTS:
    void on_btnBack_clicked();

private:
    CSemaroSliderBlockImpl* block(const SPaneSlider& slider) const;
    void mirror(CSemaroSliderBlockImpl* from, CSemaroSliderBlockImpl* to);
    void mirror(CColorPicker* from, CColorPicker* to);
};
