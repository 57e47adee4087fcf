/*
 * Holds what the panes share: passing on the signals of sliders and pickers, and moving values
 * between the controls and a CPresetRecord. take() and applyTo() are the two directions of that
 * move. Both go by object name, so a control's name must be unique among its kind in a pane and
 * match the name the records use. The virtual methods with empty bodies let a pane override only
 * what it needs.
 */
#include "gui/IWgtPane.h"

#include "gui/CColorPicker.h"
#include "gui/CColorSchemes.h"
#include "gui/CSemaroSliderBlockImpl.h"
#include "params/CPaneControls.h"
#include "Utility/Log.h"
#include "Utility/MessageBox.h"

#include <QCheckBox>

namespace {
constexpr double kStartValue = CPaneControls::kStartValue;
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
    // On the first call the connections below do not exist yet, so the pane does not report this
    // start value.
    block->setValue(kStartValue);
    // Qt::UniqueConnection recognises a repeated connection only between member functions; a
    // lambda here would be connected again on each call.
    connect(block, &CSemaroSliderBlockImpl::valueChanged, this, &IWgtPane::sliderValueChanged,
            Qt::UniqueConnection);
    connect(block, &CSemaroSliderBlockImpl::stateChanged, this, &IWgtPane::sliderStateChanged,
            Qt::UniqueConnection);
}

void IWgtPane::setupColorPicker(CColorPicker* picker, CSemaroSliderBlockImpl* block)
{
    connect(picker, &CColorPicker::colorChanged, this, &IWgtPane::colorPickerColorChanged, Qt::UniqueConnection);
    connect(block, &CSemaroSliderBlockImpl::stateChanged, picker, &QWidget::setVisible, Qt::UniqueConnection);
    // stateChanged tells of later changes only, so the present state is applied by hand.
    picker->setVisible(block->isBlockEnabled());
}

CPresetRecord IWgtPane::take() const
{
    CPresetRecord record;
    // The search covers nested widgets too. Two blocks of the same name would leave one entry in
    // the record.
    for (const CSemaroSliderBlockImpl* block : findChildren<CSemaroSliderBlockImpl*>())
        record.mSliders.insert(block->objectName(), {block->value(), block->isBlockEnabled()});
    for (const CColorPicker* picker : findChildren<CColorPicker*>())
        record.mColorPickers.insert(picker->objectName(), {picker->red(), picker->green(), picker->blue()});
    for (const QCheckBox* check : findChildren<QCheckBox*>())
        record.mCheckBoxes.insert(check->objectName(), check->isChecked());
    return record;
}

// Walks the record, not the pane, so an empty record changes nothing.
void IWgtPane::applyTo(const CPresetRecord& record)
{
    for (auto it = record.mSliders.cbegin(); it != record.mSliders.cend(); ++it) {
        auto* block = findChild<CSemaroSliderBlockImpl*>(it.key());
        if (!block) {
            ShowDebugWarning("Debug Warning", (it.key() + QStringLiteral(", the slider can not be found.")).toStdString());
            continue;
        }
        // The switch is set before the value, so a listener to the value change finds the block
        // already switched as the record wants it.
        block->setEnabled(it->enabled);
        block->setValue(it->value);
    }
    for (auto it = record.mColorPickers.cbegin(); it != record.mColorPickers.cend(); ++it) {
        auto* picker = findChild<CColorPicker*>(it.key());
        if (!picker) {
            // A missing picker goes to the log only, while a missing slider or check box raises a
            // debug warning.
            Log(2, "The color picker for preset (%s) can not be found.", qPrintable(it.key()));
            continue;
        }
        picker->setColor(QColor(it->red, it->green, it->blue));
    }
    for (auto it = record.mCheckBoxes.cbegin(); it != record.mCheckBoxes.cend(); ++it) {
        auto* check = findChild<QCheckBox*>(it.key());
        if (!check) {
            ShowDebugWarning("Debug Warning",
                             (it.key() + QStringLiteral(", the checkbox for this preset can not be found.")).toStdString());
            continue;
        }
        check->setChecked(it.value());
    }
}

void IWgtPane::resetAllSliders()
{
    for (CSemaroSliderBlockImpl* block : findChildren<CSemaroSliderBlockImpl*>()) {
        block->setEnabled(false);
        block->setValue(kStartValue);
    }
}

// The sliders are reset first, so that one the factory values do not mention ends switched off
// instead of keeping its last state. Pickers and check boxes are not reset here.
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
    // The range is given in displayed units, so the conversions it belongs to are set before it.
    block->setConversions(toDisplay, fromDisplay);
    block->setMinMax(rangeStart, rangeEnd);
    block->setColorStops(CColorSchemes::scheme(colorScheme));
}
