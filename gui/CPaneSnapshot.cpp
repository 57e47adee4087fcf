/*
 * Copies the state of a pane's controls into lists and later writes it back, finding each control
 * again by its object name. A null pane gives an empty snapshot, and applying to one does nothing.
 */
#include "gui/CPaneSnapshot.h"

#include "gui/CColorPicker.h"
#include "gui/CSemaroSliderBlockImpl.h"

#include <QCheckBox>
#include <QWidget>

CPaneSnapshot CPaneSnapshot::take(const QWidget* pane)
{
    CPaneSnapshot snapshot;
    if (!pane)
        return snapshot;
    // The search goes through all levels of children, so controls nested in group boxes are
    // included.
    for (const CSemaroSliderBlockImpl* block : pane->findChildren<CSemaroSliderBlockImpl*>())
        snapshot.mSliders.append({block->objectName(), block->value(), block->isBlockEnabled()});
    for (const CColorPicker* picker : pane->findChildren<CColorPicker*>())
        snapshot.mPickers.append({picker->objectName(), picker->color()});
    for (const QCheckBox* check : pane->findChildren<QCheckBox*>())
        snapshot.mChecks.append({check->objectName(), check->isChecked()});
    return snapshot;
}

void CPaneSnapshot::applyTo(QWidget* pane) const
{
    if (!pane)
        return;
    for (const SSlider& s : mSliders) {
        // The first control with this name is taken, so names must be unique per control type; of
        // two entries with one name, the later would win.
        if (auto* block = pane->findChild<CSemaroSliderBlockImpl*>(s.name)) {
            block->setEnabled(s.enabled);
            block->setValue(s.value);
        }
    }
    for (const SPicker& p : mPickers) {
        if (auto* picker = pane->findChild<CColorPicker*>(p.name))
            picker->setColor(p.color);
    }
    for (const SCheck& c : mChecks) {
        if (auto* check = pane->findChild<QCheckBox*>(c.name))
            check->setChecked(c.checked);
    }
}

bool CPaneSnapshot::isEmpty() const
{
    return mSliders.isEmpty() && mPickers.isEmpty() && mChecks.isEmpty();
}
