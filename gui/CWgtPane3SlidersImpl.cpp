#include "gui/CWgtPane3SlidersImpl.h"

#include "Core/CThreadedCore_Semaro.h"
#include "Utility/Log.h"
#include "Utility/MessageBox.h"
#include "gui/CSemaroSliderBlockImpl.h"
#include "params/CUserParams.h"

namespace {

struct SSlider
{
    const char* label;
    EDisplayConversion conversion;
    int scheme;
    float start;   // internal
    float CSliderParams::*value;
    bool CSliderParams::*flag;
};

using E = EDisplayConversion;
using P = CSliderParams;

// Top to bottom.
const SSlider kAdjustments[3] = {
    {"Saturation", E::Hundredth, 8, 500, &P::SaturationValue, &P::SaturationEnabled},
    {"Highlights", E::Light, 1, 255, &P::PerceptualLight, &P::PerceptualLightEnabled},
    {"Dark", E::Dark, 1, 0, &P::PerceptualDark, &P::PerceptualDarkEnabled},
};
const SSlider kSmartLevels[3] = {
    {"Highlights", E::Light, 1, 255, &P::PerceptualLight, &P::PerceptualLightEnabled},
    {"Middle", E::Gamma, 12, 500, &P::PerceptualMiddle, &P::PerceptualMiddleEnabled},
    {"Dark", E::Dark, 1, 0, &P::PerceptualDark, &P::PerceptualDarkEnabled},
};

const SSlider* slidersOf(EGUIMode mode)
{
    switch (mode) {
    case GUIMode_Adjustments: return kAdjustments;
    case GUIMode_SmartLevels: return kSmartLevels;
    default: return nullptr;
    }
}

void showInvalidMode(const char* where)
{
    ShowMessageBox({"Note:", std::string("invalid mode in ") + where, EMsgIcon::Warning, MsgButtonOk});
}

} // namespace

CWgtPane3SlidersImpl::CWgtPane3SlidersImpl(QWidget* parentDialog, EGUIMode mode)
    : IWgtPane(parentDialog, mode)
{
    setupUi(this);
    setSliders();
}

void CWgtPane3SlidersImpl::setSliders()
{
    const SSlider* sliders = slidersOf(mMode);
    if (!sliders) {
        showInvalidMode("CWgtPane3SlidersImpl::setSliders");
        return;
    }
    CSemaroSliderBlockImpl* const blocks[3] = {sldr1, sldr2, sldr3};
    for (int i = 0; i < 3; ++i) {
        const SSlider& s = sliders[i];
        CSemaroSliderBlockImpl* block = blocks[i];
        block->setEnabled(false);
        setupSlider(block, QString::fromLatin1(s.label));
        setSliderKind(block, s.conversion, s.scheme);
        block->setValue(s.start);
        const SDisplayConversion& c = CDisplayConversions::get(s.conversion);
        Log(4, "SETUP_SLIDER_WITH_DEFVALUE%s", s.label);
        Log(4, "Enabled:%d", block->isBlockEnabled() ? 1 : 0);
        Log(4, "Range:[%.2f,%.2f] Default:%.2f", c.rangeStart, c.rangeEnd, static_cast<double>(s.start));
    }
    for (CSemaroSliderBlockImpl* block : blocks)
        block->setEnabled(true);
}

void CWgtPane3SlidersImpl::applyGUIParams(CUserParams& params)
{
    if (const SSlider* sliders = slidersOf(mMode)) {
        const CSemaroSliderBlockImpl* const blocks[3] = {sldr1, sldr2, sldr3};
        CSliderParams& record = params;
        for (int i = 0; i < 3; ++i) {
            record.*sliders[i].value = static_cast<float>(blocks[i]->value());
            record.*sliders[i].flag = blocks[i]->isBlockEnabled();
        }
    } else {
        showInvalidMode("CWgtPane3SlidersImpl::applyGUIParams");
    }
    params.listGlobals("in CWgtPane3SlidersImpl::applyGUIParams");
}

CThreadedCore* CWgtPane3SlidersImpl::createThreadedCore(CARGBPlane* in, CARGBPlane* out, QObject* parent)
{
    return new CThreadedCore_Semaro(in, out, parent);
}
