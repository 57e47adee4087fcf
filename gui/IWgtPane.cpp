#include "gui/IWgtPane.h"

#include "gui/CColorPicker.h"
#include "gui/CColorSchemes.h"
#include "gui/CSemaroSliderBlockImpl.h"

namespace {
// Where a block starts before a mode or preset sets it: the neutral middle.
constexpr double kStartValue = 500;
} // namespace

IWgtPane::IWgtPane(QWidget* parentDialog, EGUIMode mode)
    : QWidget(parentDialog)
    , mParentDialog(parentDialog)
    , mMode(mode)
{
}

void IWgtPane::loadFactoryValues(const QString&)
{
}

void IWgtPane::addExtraPresetEntries(QComboBox*)
{
}

void IWgtPane::coreStarted()
{
}

void IWgtPane::coreFinished(bool)
{
}

void IWgtPane::setupSlider(CSemaroSliderBlockImpl* block, const QString& label)
{
    block->setText(label);
    block->setValue(kStartValue);
    connect(block, &CSemaroSliderBlockImpl::valueChanged, this, &IWgtPane::sliderValueChanged,
            Qt::UniqueConnection);
    connect(block, &CSemaroSliderBlockImpl::stateChanged, this, &IWgtPane::sliderStateChanged,
            Qt::UniqueConnection);
}

void IWgtPane::setupColorPicker(CColorPicker* picker, CSemaroSliderBlockImpl* block)
{
    connect(picker, &CColorPicker::colorChanged, this, &IWgtPane::colorPickerColorChanged, Qt::UniqueConnection);
    connect(block, &CSemaroSliderBlockImpl::stateChanged, picker, &QWidget::setVisible, Qt::UniqueConnection);
    picker->setVisible(block->isBlockEnabled());
}

void IWgtPane::resetAllSliders()
{
    for (CSemaroSliderBlockImpl* block : findChildren<CSemaroSliderBlockImpl*>()) {
        block->setEnabled(false);
        block->setValue(kStartValue);
    }
}

void IWgtPane::resetToFactory(const QString& name)
{
    resetAllSliders();
    loadFactoryValues(name);
}

void IWgtPane::setSliderKind(CSemaroSliderBlockImpl* block, EDisplayConversion conversion, int colorScheme)
{
    const SDisplayConversion& c = CDisplayConversions::get(conversion);
    setSliderKind(block, c.toDisplay, c.fromDisplay, c.rangeStart, c.rangeEnd, colorScheme);
}

void IWgtPane::setSliderKind(CSemaroSliderBlockImpl* block, DisplayConversion toDisplay,
                             DisplayConversion fromDisplay, double rangeStart, double rangeEnd, int colorScheme)
{
    block->setConversions(toDisplay, fromDisplay);
    block->setMinMax(rangeStart, rangeEnd);
    block->setColorStops(CColorSchemes::scheme(colorScheme));
}
