#pragma once

#include "gui/IWgtPane.h"
#include "ui_CWgtPaneAdvanced.h"


// The pane of the Advanced mode and of every run through a preset: every
// enhancement control, in groups. The perceptual/absolute levels, the
// colour functions and the artefact reduction are extended settings, hidden
// until the user asks for them.
class CWgtPaneAdvancedImpl : public IWgtPane, public Ui::CWgtPaneAdvanced
{
    Q_OBJECT

public:
    explicit CWgtPaneAdvancedImpl(QWidget* parentDialog);

    // Every value field from its slider, every flag from its slider's switch,
    // the colour from the picker.
    void applyGUIParams(CUserParams& params) override;
    CThreadedCore* createThreadedCore(CARGBPlane* in, CARGBPlane* out, QObject* parent) override;
    // The controls as the factory preset of that name sets them.
    void loadFactoryValues(const QString& name) override;

    bool extended() const;

public Q_SLOTS:
    // Final Touch needs a finished result to work on.
    void coreStarted() override;
    void coreFinished(bool completed) override;

private Q_SLOTS:
    void on_btnExtendSettings_clicked();
    void on_btnCollapseSettings_clicked();
    void on_btnFinalTouch_clicked();

private:
    // Labels, conversions and colours of every block; with a record, each
    // block's line of the factory preset's log.
    void setUpSliders(const CPresetRecord* logged);
    void setExtended(bool extended);
};
