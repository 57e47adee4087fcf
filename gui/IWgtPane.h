#pragma once

#include "params/CDisplayConversions.h"
#include "params/EGUIMode.h"
#include "presets/CPresetRecord.h"

#include <QColor>
#include <QString>
#include <QWidget>

class CARGBPlane;
class CColorPicker;
class CSemaroSliderBlockImpl;
class CThreadedCore;
class CUserParams;
class QComboBox;

// The block of controls the processing window shows for a mode. A pane turns
// its controls into a parameter record before each run, makes the driver
// that suits it, and can set its controls to a factory preset's values.
//
// The pane reports every change of its controls through its own signals
// (sliderValueChanged, sliderStateChanged, colorPickerColorChanged), which
// the window connects to its handlers; the window also tells the pane when
// a run starts and ends (coreStarted, coreFinished).
class IWgtPane : public QWidget
{
    Q_OBJECT

public:
    // parentDialog: the processing window, not owned; it is also the
    // widget's first parent.
    IWgtPane(QWidget* parentDialog, EGUIMode mode);

    QWidget* parentDialog() const { return mParentDialog; }
    EGUIMode mode() const { return mMode; }
    bool usesPresets() const { return mUsesPresets; }     // the presets bar is shown
    bool autoRefresh() const { return mAutoRefresh; }     // auto-refresh starts checked
    bool worksOnResult() const { return mWorksOnResult; } // runs on the previous result

    // Writes the controls into the record.
    virtual void applyGUIParams(CUserParams& params) = 0;
    // A new driver on the planes, owned by parent.
    virtual CThreadedCore* createThreadedCore(CARGBPlane* in, CARGBPlane* out, QObject* parent) = 0;
    virtual void loadFactoryValues(const QString& name);
    virtual void addExtraPresetEntries(QComboBox* list);

    // Label, internal value 500, and the block's changes reported through
    // this pane. Calling it again for the same block connects nothing twice.
    void setupSlider(CSemaroSliderBlockImpl* block, const QString& label);
    // The picker's changes reported through this pane; the picker shows only
    // while the block is switched on.
    void setupColorPicker(CColorPicker* picker, CSemaroSliderBlockImpl* block);
    // What the controls show: every slider block, colour picker and check
    // box among the pane's descendants, by object name.
    CPresetRecord take() const;
    // Sets each control the record names through its own setter, so that
    // every change is signalled; the others keep what they show. A control
    // the pane lacks is reported and skipped.
    void applyTo(const CPresetRecord& record);

    // Every slider block of the pane switched off at internal 500.
    void resetAllSliders();
    void resetToFactory(const QString& name);

public Q_SLOTS:
    // Called by the window around each run. completed: the run went to its
    // end (the driver's lastProcessingDone, and not stopped by the user).
    virtual void coreStarted();
    virtual void coreFinished(bool completed);

Q_SIGNALS:
    void changeMode(EGUIMode mode);
    void sliderValueChanged(double internal);
    void sliderStateChanged(bool enabled);
    void colorPickerColorChanged(const QColor& color);

protected:
    // A block's conversions, displayed range (the conversion's) and track colours.
    static void setSliderKind(CSemaroSliderBlockImpl* block, EDisplayConversion conversion, int colorScheme);
    static void setSliderKind(CSemaroSliderBlockImpl* block, DisplayConversion toDisplay,
                              DisplayConversion fromDisplay, double rangeStart, double rangeEnd, int colorScheme);

    QWidget* mParentDialog = nullptr;
    EGUIMode mMode;
    bool mUsesPresets = false;
    bool mAutoRefresh = false;
    bool mWorksOnResult = false;
};
