/*
 * Configures the sliders from the Advanced table, folds the extended groups in and out, and writes
 * the settings into the parameters of a run. The constructor and loadFactoryValues take the same
 * two steps: setUpSliders for labels and conversions, then applyTo for the values of a record. The
 * Final Touch button follows the core, going off at coreStarted and back on when coreFinished
 * reports a completed run.
 */
#include "gui/CWgtPaneAdvancedImpl.h"

#include "Core/CThreadedCore_Semaro.h"
#include "Utility/Log.h"
#include "gui/CColorPicker.h"
#include "gui/CSemaroSliderBlockImpl.h"
#include "params/CUserParamsPhotoshop.h"
#include "params/CPaneControls.h"
#include "presets/CPresetParams.h"
#include "presets/CPresetStore.h"


namespace {

// Prints as the factory presets are logged: the default column is always 0.
constexpr double kLoggedDefault = 0;

} // namespace

CWgtPaneAdvancedImpl::CWgtPaneAdvancedImpl(QWidget* parentDialog)
    : IWgtPane(parentDialog, GUIMode_Advanced)
{
    mUsesPresets = true;
    setupUi(this);
    sldrAutoContrast->hide();   // its switch travels with the presets; the user never sees it
    setupColorPicker(colrPickAutoColor, sldrColorFilter);
    // Labelled and off until a preset is loaded.
    setUpSliders(nullptr);
    applyTo(CPresetParams::start(GUIMode_Advanced));
    setExtended(false);
    btnFinalTouch->setEnabled(false);   // no finished result yet
}

bool CWgtPaneAdvancedImpl::extended() const
{
    // Asks for the group's own hidden state: isVisible would also be false while the pane itself
    // is not on screen. One group answers for all three, so setExtended has to switch them
    // together.
    return !grpBxPerceptualAbsolute->isHidden();
}

void CWgtPaneAdvancedImpl::setExtended(bool extended)
{
    grpBxPerceptualAbsolute->setVisible(extended);
    grpBxArtefacts->setVisible(extended);
    grpBxColor->setVisible(extended);
    // The two buttons swap places, so just the one that leads to the other state is offered.
    btnCollapseSettings->setVisible(extended);
    btnExtendSettings->setVisible(!extended);
}

// setupUi connects this slot by its name; renaming the button or the slot alone would break the
// link without a compile error.
void CWgtPaneAdvancedImpl::on_btnExtendSettings_clicked()
{
    setExtended(true);
}

void CWgtPaneAdvancedImpl::on_btnCollapseSettings_clicked()
{
    setExtended(false);
}

void CWgtPaneAdvancedImpl::on_btnFinalTouch_clicked()
{
    Q_EMIT changeMode(GUIMode_FinalTouch);
}

void CWgtPaneAdvancedImpl::coreStarted()
{
    btnFinalTouch->setEnabled(false);
}

void CWgtPaneAdvancedImpl::coreFinished(bool completed)
{
    // A run that did not complete leaves the button off, as there is no finished result to work
    // on.
    btnFinalTouch->setEnabled(completed);
}

void CWgtPaneAdvancedImpl::loadFactoryValues(const QString& name)
{
    // An unknown name is reported by the store, which then answers Portrait.
    const int mode = CPresetStore::instance().modeOfFactoryPreset(name);
    const CPresetRecord factory = CPresetParams::factory(mode);
    setUpSliders(&factory);
    applyTo(factory);
}

void CWgtPaneAdvancedImpl::setUpSliders(const CPresetRecord* logged)
{
    for (const SPaneSlider& s : CPaneControls::Sliders(GUIMode_Advanced)) {
        const QString name = QString::fromLatin1(s.objectName);
        // Each object name in the table must belong to a block in the form, since the result is
        // used at once.
        auto* block = findChild<CSemaroSliderBlockImpl*>(name);
        const QString label = QString::fromLatin1(s.label);
        setupSlider(block, label);
        block->setToolTip(label);
        setSliderKind(block, s.conversion, s.colorScheme);
        if (logged) {
            const SDisplayConversion& c = CDisplayConversions::get(s.conversion);
            Log(4, "%s", s.label);
            // Read from the record, not from the block, which gets its values only later, in
            // applyTo.
            Log(4, "Enabled:%d", logged->mSliders.value(name).enabled ? 1 : 0);
            Log(4, "Range:[%.2f,%.2f] Default:%.2f", c.rangeStart, c.rangeEnd, kLoggedDefault);
        }
    }
}

void CWgtPaneAdvancedImpl::applyGUIParams(CUserParams& params)
{
    LogEnter(4, "CWgtPaneAdvancedImpl::applyGUIParams");
    CPresetParams::write(GUIMode_Advanced, take(), params);
    params.listGlobals("in CWgtPaneAdvancedImpl::applyGUIParams");
    LogLeave(4, "CWgtPaneAdvancedImpl::applyGUIParams finished.");
}

CThreadedCore* CWgtPaneAdvancedImpl::createThreadedCore(CARGBPlane* in, CARGBPlane* out, QObject* parent)
{
    return new CThreadedCore_Semaro(in, out, parent);
}
