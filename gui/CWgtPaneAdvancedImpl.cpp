#include "gui/CWgtPaneAdvancedImpl.h"

#include "Core/CThreadedCore_Semaro.h"
#include "Utility/Log.h"
#include "gui/CColorPicker.h"
#include "gui/CSemaroSliderBlockImpl.h"
#include "params/CUserParamsPhotoshop.h"
#include "presets/CPresetStore.h"

#include <QByteArray>

namespace {

using E = EDisplayConversion;
using P = CSliderParams;
using U = Ui::CWgtPaneAdvanced;

struct SSlider
{
    CSemaroSliderBlockImpl* U::*block;
    const char* label;
    float P::*value;   // null: the slider carries only its switch
    bool P::*flag;
    E conversion;
    int scheme;
};

// In the order in which a factory preset sets them.
const SSlider kSliders[] = {
    {&U::sldrTemperature, "Temperature", &P::Temperature_Value, &P::Temperature_Enabled, E::Temperature, 4},
    {&U::sldrGamma_Abs, "Gamma", &P::GammaCorrectionValue, &P::GammaCorrectionEnabled, E::Gamma, 4},
    {&U::sldrNoise, "Noise", &P::BilinearFilteringValue, &P::BilinearFilteringEnabled, E::Noise, 1},
    {&U::sldrAutoContrast, "AutoContrast", nullptr, &P::AutoContrast_Enabled, E::Tenth, 1},
    {&U::sldrContrast_Abs, "Contrast", &P::ContrastValue, &P::ContrastEnabled, E::Contrast, 4},
    {&U::sldrContrast_Perc, "Contrast", &P::Contrast2Value, &P::Contrast2Enabled, E::Tenth, 1},
    {&U::sldrBrightness_Abs, "Brightness", &P::BrightnessValue, &P::BrightnessEnabled, E::Brightness, 4},
    {&U::sldrBrightness_Perc, "Brightness", &P::Brightness2Value, &P::Brightness2Enabled, E::Brightness, 2},
    {&U::sldrIllumination, "Illumination", &P::ClarityFilterValue, &P::ClarityFilterEnabled, E::Hundredth, 7},
    {&U::sldrDigitalFlash, "Digital Flash", &P::mDigital_Flash_Value, &P::DigitalFlashEnabled, E::Tenth, 8},
    {&U::sldrSaturation, "Saturation", &P::SaturationValue, &P::SaturationEnabled, E::Hundredth, 8},
    {&U::sldrBlackAndWhiteSpots, "B&W Spots", &P::SaltPepperValue, &P::SaltPepperEnabled, E::Spots, 1},
    {&U::sldrSemaro1, "Sharpness I", &P::SemaroLevelValue, &P::SemaroLevelEnabled, E::Sharpness, 6},
    {&U::sldrSemaro2, "Sharpness II", &P::SemaroLevel2Value, &P::SemaroLevel2Enabled, E::Sharpness, 6},
    {&U::sldrSemaro3, "Smart Blur", &P::SemaroLevel3Value, &P::SemaroLevel3Enabled, E::Thousandth, 9},
    {&U::sldrShadows_Perc, "Dark", &P::PerceptualDark, &P::PerceptualDarkEnabled, E::Dark, 1},
    {&U::sldrMiddle_Perc, "Middle", &P::PerceptualMiddle, &P::PerceptualMiddleEnabled, E::Gamma, 12},
    {&U::sldrHighlights_Perc, "Highlights", &P::PerceptualLight, &P::PerceptualLightEnabled, E::Light, 1},
    {&U::sldrShadows_Abs, "Dark", &P::mAbsolute_Dark_Value, &P::mAbsolute_Dark_Enabled, E::Dark, 4},
    {&U::sldrMiddle_Abs, "Middle", &P::mAbsolute_Middle_Value, &P::mAbsolute_Middle_Enabled, E::Gamma, 4},
    {&U::sldrHighlights_Abs, "Highlights", &P::mAbsolute_Light_Value, &P::mAbsolute_Light_Enabled, E::Light, 4},
    {&U::sldrGamma_Perc, "Gamma", &P::PerceptualGamma, &P::PerceptualGammaEnabled, E::Gamma, 12},
    {&U::sldrMoire, "Moire", &P::mMoire_Value, &P::Moire_Enabled, E::Moire, 1},
    {&U::sldrAutoColor, "AutoColor", &P::mAuto_Color_Value, &P::mAuto_Color_Enabled, E::Tenth, 1},
    {&U::sldrFade, "Fade", &P::mFade_Value, &P::mFade_Enabled, E::Tenth, 10},
    {&U::sldrColorFilter, "Color Filter", &P::mColor_Effect_Intensity_Value, &P::mColor_Effect_Intensity_Enabled,
     E::Tenth, 4},
};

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
    showParams(CUserParamsPhotoshop(GUIMode_Advanced), false);
    setExtended(false);
    btnFinalTouch->setEnabled(false);   // no finished result yet
}

bool CWgtPaneAdvancedImpl::extended() const
{
    return !grpBxPerceptualAbsolute->isHidden();
}

void CWgtPaneAdvancedImpl::setExtended(bool extended)
{
    grpBxPerceptualAbsolute->setVisible(extended);
    grpBxArtefacts->setVisible(extended);
    grpBxColor->setVisible(extended);
    btnCollapseSettings->setVisible(extended);
    btnExtendSettings->setVisible(!extended);
}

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
    btnFinalTouch->setEnabled(completed);
}

void CWgtPaneAdvancedImpl::loadFactoryValues(const QString& name)
{
    // An unknown name is reported by the store, which then answers Portrait.
    showParams(CUserParamsPhotoshop(CPresetStore::instance().modeOfFactoryPreset(name)), true);
}

void CWgtPaneAdvancedImpl::showParams(const CUserParamsPhotoshop& params, bool log)
{
    colrPickAutoColor->setColor(QColor(static_cast<int>(params.mColor_Value_R), static_cast<int>(params.mColor_Value_G),
                                       static_cast<int>(params.mColor_Value_B)));
    const CSliderParams& record = params;
    for (const SSlider& s : kSliders) {
        CSemaroSliderBlockImpl* block = this->*s.block;
        const QString label = QString::fromLatin1(s.label);
        const bool enabled = record.*s.flag;
        setupSlider(block, label);
        block->setToolTip(label);
        setSliderKind(block, s.conversion, s.scheme);
        block->setEnabled(enabled);
        if (s.value)
            block->setValue(record.*s.value);
        if (log) {
            const SDisplayConversion& c = CDisplayConversions::get(s.conversion);
            Log(4, "%s", s.label);
            Log(4, "Enabled:%d", enabled ? 1 : 0);
            Log(4, "Range:[%.2f,%.2f] Default:%.2f", c.rangeStart, c.rangeEnd, kLoggedDefault);
        }
    }
}

void CWgtPaneAdvancedImpl::applyGUIParams(CUserParams& params)
{
    LogEnter(4, "CWgtPaneAdvancedImpl::applyGUIParams");
    CSliderParams& record = params;
    for (const SSlider& s : kSliders) {
        const CSemaroSliderBlockImpl* block = this->*s.block;
        if (s.value)
            record.*s.value = static_cast<float>(block->value());
        record.*s.flag = block->isBlockEnabled();
    }
    record.mColor_Value_R = static_cast<float>(colrPickAutoColor->red());
    record.mColor_Value_G = static_cast<float>(colrPickAutoColor->green());
    record.mColor_Value_B = static_cast<float>(colrPickAutoColor->blue());
    params.listGlobals("in CWgtPaneAdvancedImpl::applyGUIParams");
    LogLeave(4, "CWgtPaneAdvancedImpl::applyGUIParams finished.");
}

CThreadedCore* CWgtPaneAdvancedImpl::createThreadedCore(CARGBPlane* in, CARGBPlane* out, QObject* parent)
{
    return new CThreadedCore_Semaro(in, out, parent);
}
