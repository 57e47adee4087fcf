/*
 * Fills the pane's sliders from the table CPaneControls gives for the mode, and writes their
 * settings into the parameters of a run. The constructor builds the form, then setSliders matches
 * each block to its table entry by object name. applyGUIParams collects the controls with take and
 * leaves the writing to CPresetParams. Both check that the mode belongs to this pane and show a
 * warning if it does not.
 */
#include "gui/CWgtPane3SlidersImpl.h"

#include "Core/CThreadedCore_Semaro.h"
#include "Utility/Log.h"
#include "Utility/MessageBox.h"
#include "gui/CSemaroSliderBlockImpl.h"
#include "params/CPaneControls.h"
#include "params/CUserParams.h"
#include "presets/CPresetParams.h"

namespace {

void showInvalidMode(const char* where)
{
    ShowMessageBox({"Note:", std::string("invalid mode in ") + where, EMsgIcon::Warning, MsgButtonOk});
}

} // namespace

CWgtPane3SlidersImpl::CWgtPane3SlidersImpl(QWidget* parentDialog, EGUIMode mode)
    : IWgtPane(parentDialog, mode)
{
    // Must come first: the blocks that setSliders uses are created here.
    setupUi(this);
    setSliders();
}

void CWgtPane3SlidersImpl::setSliders()
{
    const std::vector<SPaneSlider>& sliders = CPaneControls::Sliders(mMode);
    if (CPaneControls::PaneOf(mMode) != CPaneControls::EPane::ThreeSliders) {
        showInvalidMode("CWgtPane3SlidersImpl::setSliders");
        return;
    }
    CSemaroSliderBlockImpl* const blocks[3] = {sldr1, sldr2, sldr3};
    for (CSemaroSliderBlockImpl* block : blocks) {
        const SPaneSlider* s = nullptr;
        for (const SPaneSlider& candidate : sliders)
            if (block->objectName() == QLatin1String(candidate.objectName))
                s = &candidate;
        if (!s)
            continue;
        // Off while label, kind and start value are set; the loop at the end switches the blocks
        // on, including one that found no entry.
        block->setEnabled(false);
        setupSlider(block, QString::fromLatin1(s->label));
        setSliderKind(block, s->conversion, s->colorScheme);
        block->setValue(s->start);
        const SDisplayConversion& c = CDisplayConversions::get(s->conversion);
        Log(4, "SETUP_SLIDER_WITH_DEFVALUE%s", s->label);
        Log(4, "Enabled:%d", block->isBlockEnabled() ? 1 : 0);
        Log(4, "Range:[%.2f,%.2f] Default:%.2f", c.rangeStart, c.rangeEnd, s->start);
    }
    for (CSemaroSliderBlockImpl* block : blocks)
        block->setEnabled(true);
}

void CWgtPane3SlidersImpl::applyGUIParams(CUserParams& params)
{
    // For a mode of another pane the parameters stay as they were, but they are still listed in
    // the log.
    if (CPaneControls::PaneOf(mMode) == CPaneControls::EPane::ThreeSliders)
        CPresetParams::write(mMode, take(), params);
    else
        showInvalidMode("CWgtPane3SlidersImpl::applyGUIParams");
    params.listGlobals("in CWgtPane3SlidersImpl::applyGUIParams");
}

CThreadedCore* CWgtPane3SlidersImpl::createThreadedCore(CARGBPlane* in, CARGBPlane* out, QObject* parent)
{
    return new CThreadedCore_Semaro(in, out, parent);
}
