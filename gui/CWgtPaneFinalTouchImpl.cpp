#include "gui/CWgtPaneFinalTouchImpl.h"

#include "Core/CThreadedCore_FinalTouch.h"
#include "Utility/Log.h"
#include "gui/CColorPicker.h"
#include "gui/CFlatLook.h"
#include "gui/CSemaroSliderBlockImpl.h"
#include "params/CPaneControls.h"
#include "params/CUserParams.h"
#include "presets/CPresetParams.h"

#include <QComboBox>
#include <QIcon>

CWgtPaneFinalTouchImpl::CWgtPaneFinalTouchImpl(QWidget* parentDialog)
    : IWgtPane(parentDialog, GUIMode_FinalTouch)
{
    mAutoRefresh = true;
    mWorksOnResult = true;
    setupUi(this);
    CFlatLook::apply(btnBack);
    for (const SPaneSlider& s : CPaneControls::Sliders(GUIMode_FinalTouch))
        setupSlider(block(s), QString::fromLatin1(s.label));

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
    // The neutral values are kept as internal values, converted from the displayed ones.
    for (const SPaneSlider& s : CPaneControls::Sliders(GUIMode_FinalTouch)) {
        CSemaroSliderBlockImpl* b = block(s);
        b->setEnabled(false);
        setSliderKind(b, s.conversion, s.colorScheme);
        b->setValue(s.start);
    }
}

void CWgtPaneFinalTouchImpl::addExtraPresetEntries(QComboBox* list)
{
    // The icon of the factory preset whose name the entry bears.
    list->addItem(QIcon(QString::fromStdString(CModeCatalog::ByNumber(GUIMode_Automatic)->presetIcon)),
                  QString::fromLatin1(CPaneControls::kFinalTouchEntry));
}

void CWgtPaneFinalTouchImpl::applyGUIParams(CUserParams& params)
{
    CPresetParams::write(GUIMode_FinalTouch, take(), params);
}

CSemaroSliderBlockImpl* CWgtPaneFinalTouchImpl::block(const SPaneSlider& slider) const
{
    return findChild<CSemaroSliderBlockImpl*>(QString::fromLatin1(slider.objectName));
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
