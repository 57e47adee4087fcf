/*
 * Builds a pane around a single slider from the record of its mode, with a colour picker added in
 * the Color Filter mode. The constructor does all the wiring. For each run the controls are read
 * back by object name through take() and written into the run's parameters; the mode's own record
 * supplies only the starting state.
 */
#include "gui/CWgtPaneGenericImpl.h"

#include "Core/CThreadedCore_Semaro.h"
#include "gui/CColorPicker.h"
#include "gui/CSemaroSliderBlockImpl.h"
#include "params/CPaneControls.h"
#include "presets/CPresetParams.h"

#include <QGridLayout>

namespace {

// The casts drop any fraction, so 127.9 becomes 127.
QColor colorOf(const CSliderParams& p)
{
    return QColor(static_cast<int>(p.mColor_Value_R), static_cast<int>(p.mColor_Value_G),
                  static_cast<int>(p.mColor_Value_B));
}

} // namespace

CWgtPaneGenericImpl::CWgtPaneGenericImpl(QWidget* parentDialog, EGUIMode mode)
    : IWgtPane(parentDialog, mode)
    , mModeParams(mode)
{
    setupUi(this);
    if (!mModeParams.mSingleValue)   // not a single-filter mode: an empty pane
        return;
    // setupSlider() puts the slider at the common start value, so it has to run before the mode's
    // own value is set below.
    setupSlider(sldrGeneric, QString::fromStdString(mModeParams.mSingleLabel));
    sldrGeneric->setEnabled(true);
    sldrGeneric->setFixedWidth(kSliderWidth);
    // The record holds the range in single precision; the conversion's own
    // range is exact (0.1, not 0.100000001).
    const SDisplayConversion* conversion = CDisplayConversions::find(mModeParams.mSingleToDisplay);
    // find() may give null, and a record may pair this toDisplay with another fromDisplay; in both
    // cases the record's own functions and range are used.
    if (conversion && conversion->fromDisplay == mModeParams.mSingleFromDisplay)
        setSliderKind(sldrGeneric, conversion->toDisplay, conversion->fromDisplay, conversion->rangeStart,
                      conversion->rangeEnd, mModeParams.mSingleKind);
    else
        setSliderKind(sldrGeneric, mModeParams.mSingleToDisplay, mModeParams.mSingleFromDisplay,
                      mModeParams.mSingleMin, mModeParams.mSingleMax, mModeParams.mSingleKind);
    sldrGeneric->setValue(*mModeParams.mSingleValue);

    if (mode == GUIMode_ColorFilter) {
        mColorPicker = new CColorPicker(sldrGeneric);
        // take() files the picker's colour under this name.
        mColorPicker->setObjectName(QString::fromLatin1(CPaneControls::kGenericPicker));
        // A new last row across all columns of the grid; a layout of another kind gets the picker
        // appended.
        if (auto* grid = qobject_cast<QGridLayout*>(sldrGeneric->layout()))
            grid->addWidget(mColorPicker, grid->rowCount(), 0, 1, grid->columnCount(), Qt::AlignLeft);
        else
            sldrGeneric->layout()->addWidget(mColorPicker);
        setupColorPicker(mColorPicker, sldrGeneric);
        mColorPicker->setColor(colorOf(mModeParams));
    }
}

void CWgtPaneGenericImpl::applyGUIParams(CUserParams& params)
{
    CPresetParams::write(mMode, take(), params);
}

CThreadedCore* CWgtPaneGenericImpl::createThreadedCore(CARGBPlane* in, CARGBPlane* out, QObject* parent)
{
    return new CThreadedCore_Semaro(in, out, parent);
}
