#include "gui/CWgtPaneFinalTouchImpl.h"

#include "Core/CThreadedCore_FinalTouch.h"
#include "Utility/Log.h"
#include "gui/CColorPicker.h"
#include "gui/CColorSchemes.h"
#include "gui/CFlatLook.h"
#include "gui/CSemaroSliderBlockImpl.h"
#include "params/CUserParams.h"

#include <QComboBox>
#include <QIcon>

namespace {

using E = EDisplayConversion;
using P = CSliderParams;
using U = Ui::CWgtPaneFinalTouch;

struct SSlider
{
    CSemaroSliderBlockImpl* U::*block;
    const char* label;
    E conversion;
    double neutral;   // displayed
    int scheme;
    float P::*value;   // null: writes nothing of its own
    bool P::*flag;
};

constexpr double kNoShadows = 0;
constexpr double kNoGamma = 1.0;
constexpr double kNoHighlights = 255;
constexpr double kNoChange = 0;

const char kShadows[] = "Shadows";
const char kMiddle[] = "Middle";
const char kHighlights[] = "Highlights";

// Perceptual tab first, each channel tab top to bottom.
const SSlider kSliders[] = {
    {&U::sldrPercShadowsR, kShadows, E::Dark, kNoShadows, 1, &P::mPerceptual_Touch_Dark_Value_R, &P::mPerceptual_Touch_Dark_R_Enabled},
    {&U::sldrPercMiddleR, kMiddle, E::Gamma, kNoGamma, 5, &P::mPerceptual_Touch_Middle_Value_R, &P::mPerceptual_Touch_Middle_R_Enabled},
    {&U::sldrPercHighlightsR, kHighlights, E::Light, kNoHighlights, 1, &P::mPerceptual_Touch_Light_Value_R, &P::mPerceptual_Touch_Light_R_Enabled},
    {&U::sldrPercShadowsG, kShadows, E::Dark, kNoShadows, 1, &P::mPerceptual_Touch_Dark_Value_G, &P::mPerceptual_Touch_Dark_G_Enabled},
    {&U::sldrPercMiddleG, kMiddle, E::Gamma, kNoGamma, 5, &P::mPerceptual_Touch_Middle_Value_G, &P::mPerceptual_Touch_Middle_G_Enabled},
    {&U::sldrPercHighlightsG, kHighlights, E::Light, kNoHighlights, 1, &P::mPerceptual_Touch_Light_Value_G, &P::mPerceptual_Touch_Light_G_Enabled},
    {&U::sldrPercShadowsB, kShadows, E::Dark, kNoShadows, 1, &P::mPerceptual_Touch_Dark_Value_B, &P::mPerceptual_Touch_Dark_B_Enabled},
    {&U::sldrPercMiddleB, kMiddle, E::Gamma, kNoGamma, 5, &P::mPerceptual_Touch_Middle_Value_B, &P::mPerceptual_Touch_Middle_B_Enabled},
    {&U::sldrPercHighlightsB, kHighlights, E::Light, kNoHighlights, 1, &P::mPerceptual_Touch_Light_Value_B, &P::mPerceptual_Touch_Light_B_Enabled},
    {&U::sldrPercShadowsRGB, kShadows, E::Dark, kNoShadows, 1, &P::mPerceptual_Touch_Dark_Value_RGB, &P::mPerceptual_Touch_Dark_RGB_Enabled},
    {&U::sldrPercMiddleRGB, kMiddle, E::Gamma, kNoGamma, CColorSchemes::kScheme5Amber, &P::mPerceptual_Touch_Middle_Value_RGB, &P::mPerceptual_Touch_Middle_RGB_Enabled},
    {&U::sldrPercHighlightsRGB, kHighlights, E::Light, kNoHighlights, 1, &P::mPerceptual_Touch_Light_Value_RGB, &P::mPerceptual_Touch_Light_RGB_Enabled},
    {&U::sldrPercContrast, "Contrast", E::Tenth, kNoChange, 1, &P::mPerceptual_Contrast_Touch_Value, &P::mPerceptual_Contrast_Touch_Enabled},
    {&U::sldrPercBrightness, "Brightness", E::Brightness, kNoChange, 5, &P::mPerceptual_Brightness_Touch_Value, &P::mPerceptual_Brightness_Touch_Enabled},
    {&U::sldrPercColorFilter, "Color Filter", E::Tenth, kNoChange, 3, nullptr, nullptr},

    {&U::sldrAbsShadowsR, kShadows, E::Dark, kNoShadows, 3, &P::mDark_Touch_Value_R, &P::mDark_Touch_R_Enabled},
    {&U::sldrAbsMiddleR, kMiddle, E::Gamma, kNoGamma, 3, &P::mMiddle_Touch_Value_R, &P::mMiddle_Touch_R_Enabled},
    {&U::sldrAbsHighlightsR, kHighlights, E::Light, kNoHighlights, 4, &P::mLight_Touch_Value_R, &P::mLight_Touch_R_Enabled},
    {&U::sldrAbsShadowsG, kShadows, E::Dark, kNoShadows, 3, &P::mDark_Touch_Value_G, &P::mDark_Touch_G_Enabled},
    {&U::sldrAbsMiddleG, kMiddle, E::Gamma, kNoGamma, 3, &P::mMiddle_Touch_Value_G, &P::mMiddle_Touch_G_Enabled},
    {&U::sldrAbsHighlightsG, kHighlights, E::Light, kNoHighlights, 4, &P::mLight_Touch_Value_G, &P::mLight_Touch_G_Enabled},
    {&U::sldrAbsShadowsB, kShadows, E::Dark, kNoShadows, 3, &P::mDark_Touch_Value_B, &P::mDark_Touch_B_Enabled},
    {&U::sldrAbsMiddleB, kMiddle, E::Gamma, kNoGamma, 3, &P::mMiddle_Touch_Value_B, &P::mMiddle_Touch_B_Enabled},
    {&U::sldrAbsHighlightsB, kHighlights, E::Light, kNoHighlights, 4, &P::mLight_Touch_Value_B, &P::mLight_Touch_B_Enabled},
    {&U::sldrAbsShadowsRGB, kShadows, E::Dark, kNoShadows, 3, &P::mDark_Touch_Value_RGB, &P::mDark_Touch_RGB_Enabled},
    {&U::sldrAbsMiddleRGB, kMiddle, E::Gamma, kNoGamma, 3, &P::mMiddle_Touch_Value_RGB, &P::mMiddle_Touch_RGB_Enabled},
    {&U::sldrAbsHighlightsRGB, kHighlights, E::Light, kNoHighlights, 3, &P::mLight_Touch_Value_RGB, &P::mLight_Touch_RGB_Enabled},
    {&U::sldrAbsContrast, "Contrast", E::Contrast, kNoChange, 4, &P::mContrast_Touch_Value, &P::mContrast_Touch_Enabled},
    {&U::sldrAbsBrightness, "Brightness", E::Brightness, kNoChange, 4, &P::mBrightness_Touch_Value, &P::mBrightness_Touch_Enabled},
    {&U::sldrAbsColorFilter, "Color Filter", E::Tenth, kNoChange, 4, &P::mColor_Intensity_Touch_Value, &P::mColor_Touch_Enabled},
};

const char kAutomatic[] = "Automatic";
const char kAutomaticIcon[] = ":/Mode_Automatic.png";

} // namespace

CWgtPaneFinalTouchImpl::CWgtPaneFinalTouchImpl(QWidget* parentDialog)
    : IWgtPane(parentDialog, GUIMode_FinalTouch)
{
    mAutoRefresh = true;
    mWorksOnResult = true;
    setupUi(this);
    CFlatLook::apply(btnBack);
    for (const SSlider& s : kSliders)
        setupSlider(this->*s.block, QString::fromLatin1(s.label));

    mirror(sldrPercColorFilter, sldrAbsColorFilter);
    mirror(sldrAbsColorFilter, sldrPercColorFilter);
    mirror(colrPickPercColorFilter, colrPickAbsColorFilter);
    mirror(colrPickAbsColorFilter, colrPickPercColorFilter);
    setupColorPicker(colrPickPercColorFilter, sldrPercColorFilter);
    setupColorPicker(colrPickAbsColorFilter, sldrAbsColorFilter);

    // Neutral from the start, before the window selects its first entry.
    loadFactoryValues(QString());
}

// An equal value, state or colour is not passed on, so the pair settles
// after one round.
void CWgtPaneFinalTouchImpl::mirror(CSemaroSliderBlockImpl* from, CSemaroSliderBlockImpl* to)
{
    connect(from, &CSemaroSliderBlockImpl::valueChanged, to, [to](double value) {
        if (to->value() != value)
            to->setValue(value);
    });
    // setEnabled is silent for an unchanged state.
    connect(from, &CSemaroSliderBlockImpl::stateChanged, to, &CSemaroSliderBlockImpl::setEnabled);
}

void CWgtPaneFinalTouchImpl::mirror(CColorPicker* from, CColorPicker* to)
{
    // setColor is silent for an unchanged colour.
    connect(from, &CColorPicker::colorChanged, to, &CColorPicker::setColor);
}

void CWgtPaneFinalTouchImpl::loadFactoryValues(const QString&)
{
    for (const SSlider& s : kSliders) {
        CSemaroSliderBlockImpl* block = this->*s.block;
        block->setEnabled(false);
        setSliderKind(block, s.conversion, s.scheme);
        block->setVirtualValue(s.neutral);
    }
}

void CWgtPaneFinalTouchImpl::addExtraPresetEntries(QComboBox* list)
{
    list->addItem(QIcon(QString::fromLatin1(kAutomaticIcon)), QString::fromLatin1(kAutomatic));
}

void CWgtPaneFinalTouchImpl::applyGUIParams(CUserParams& params)
{
    CSliderParams& record = params;
    for (const SSlider& s : kSliders) {
        const CSemaroSliderBlockImpl* block = this->*s.block;
        if (s.value)
            record.*s.value = static_cast<float>(block->value());
        if (s.flag)
            record.*s.flag = block->isBlockEnabled();
    }
    record.mColor_Touch_Value_R = static_cast<float>(colrPickAbsColorFilter->red());
    record.mColor_Touch_Value_G = static_cast<float>(colrPickAbsColorFilter->green());
    record.mColor_Touch_Value_B = static_cast<float>(colrPickAbsColorFilter->blue());
    Log(4, "TMP: params.mSliderParams.mColor_Touch_Enabled %d.", record.mColor_Touch_Enabled ? 1 : 0);
}

CThreadedCore* CWgtPaneFinalTouchImpl::createThreadedCore(CARGBPlane* in, CARGBPlane* out, QObject* parent)
{
    return new CThreadedCore_FinalTouch(in, out, parent);
}

void CWgtPaneFinalTouchImpl::on_btnBack_clicked()
{
    Q_EMIT changeMode(GUIMode_Advanced);
}

void CWgtPaneFinalTouchImpl::coreStarted()
{
    btnBack->setEnabled(false);
}

void CWgtPaneFinalTouchImpl::coreFinished(bool completed)
{
    btnBack->setEnabled(completed);
}
