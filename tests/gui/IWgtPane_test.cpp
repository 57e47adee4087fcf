/*
 * Checks what the generic, three-slider, Advanced and Final Touch panes share through IWgtPane.
 * The table kPanes pairs a factory for each pane with its mode and the window features it should
 * bring. The first test reaches the panes through CDlgSettingsImpl::changeMode, the second builds
 * them alone with the factory, and the third calls the setup methods directly and watches the
 * pane's signals.
 */
#include "PlaneFixture.h"
#include "ProcessingWindowFixture.h"

#include "gui/CColorPicker.h"
#include "gui/CDlgSettingsImpl.h"
#include "gui/CSemaroSliderBlockImpl.h"
#include "gui/CWgtPane3SlidersImpl.h"
#include "gui/CWgtPaneAdvancedImpl.h"
#include "gui/CWgtPaneFinalTouchImpl.h"
#include "gui/CWgtPaneGenericImpl.h"

#include "Core/CThreadedCore_FinalTouch.h"
#include "Core/CThreadedCore_Semaro.h"
#include "Utility/CARGBPlane.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct PaneKind
{
    const char* name;
    // With a null parent the caller owns the new pane.
    std::function<IWgtPane*(QWidget*)> make;
    EGUIMode mode;
    bool usesPresets, autoRefresh, worksOnResult, finalTouchCore;
};

const PaneKind kPanes[] = {
    {"generic", [](QWidget* w) { return new CWgtPaneGenericImpl(w, GUIMode_Temperature); }, GUIMode_Temperature,
     false, false, false, false},
    {"3 sliders", [](QWidget* w) { return new CWgtPane3SlidersImpl(w, GUIMode_SmartLevels); }, GUIMode_SmartLevels,
     false, false, false, false},
    {"advanced", [](QWidget* w) { return new CWgtPaneAdvancedImpl(w); }, GUIMode_Advanced, true, false, false, false},
    {"final touch", [](QWidget* w) { return new CWgtPaneFinalTouchImpl(w); }, GUIMode_FinalTouch, false, true, true,
     true},
};

} // namespace

// What each pane makes of the window: the presets bar only for the
// Advanced controls, auto-refresh on only for Final Touch, and Final Touch
// working on the result the window holds (its driver's starting image is
// the output plane, not the original).
TEST(IWgtPane, EachPaneSetsUpTheWindowForItsWork)
{
    for (const PaneKind& k : kPanes) {
        SCOPED_TRACE(k.name);
        ClearSettings();
        SPhoto photo;
        // A result unlike the original.
        for (int i = 0; i < photo.out->mWidth * photo.out->mHeight; ++i)
            photo.out->mRed[i] = static_cast<uint8_t>(255 - photo.out->mRed[i]);
        CDlgSettingsImpl w(GUIMode_Advanced, photo.in.get(), photo.out.get());
        w.changeMode(k.mode);
        // The checks below describe the new mode, so the test stops here if the change did not
        // take place.
        ASSERT_EQ(w.mode(), k.mode);
        EXPECT_EQ(w.pane()->parentDialog(), &w);
        // The window is never shown; isVisibleTo asks whether the bar would appear if it were.
        EXPECT_EQ(w.frmPresets->isVisibleTo(&w), k.usesPresets);
        EXPECT_EQ(w.chkBxAutoRefresh->isChecked(), k.autoRefresh);
        auto* touch = qobject_cast<CThreadedCore_FinalTouch*>(w.core());
        EXPECT_EQ(touch != nullptr, k.finalTouchCore);
        EXPECT_EQ(qobject_cast<CThreadedCore_Semaro*>(w.core()) != nullptr, !k.finalTouchCore);
        // The loop above changes each red byte it visits, since none equals 255 minus itself (100
        // becomes 155). That keeps the result and the original distinguishable here.
        EXPECT_EQ(PlaneDifference(*photo.in, k.worksOnResult ? *photo.out : *photo.original), "");
        if (touch) {
            EXPECT_EQ(PlaneDifference(touch->original(), *photo.out), "");
        }
    }
}

TEST(IWgtPane, ResetSwitchesEverySliderOffAtTheMiddle)
{
    for (const PaneKind& k : kPanes) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<IWgtPane> pane(k.make(nullptr));
        const auto blocks = pane->findChildren<CSemaroSliderBlockImpl*>();
        // With no blocks found, the loops below would pass without checking anything.
        ASSERT_FALSE(blocks.isEmpty());
        for (CSemaroSliderBlockImpl* block : blocks) {
            // Switched on and moved to 42, so the reset has to change both the switch and the
            // value to pass.
            block->setEnabled(true);
            block->setValue(42);
        }
        pane->resetAllSliders();
        for (const CSemaroSliderBlockImpl* block : blocks) {
            EXPECT_FALSE(block->isBlockEnabled()) << block->objectName().toStdString();
            EXPECT_EQ(block->value(), 500) << block->objectName().toStdString();
        }
    }
}

// The pane reports its controls' changes for the window; a block set up
// twice still reports each change once, and a joined picker follows its
// block's switch.
TEST(IWgtPane, SetupReportsChangesOnce)
{
    CWgtPaneGenericImpl pane(nullptr, GUIMode_Temperature);
    // The block and picker are children of the pane but live on the stack. Declared after it, they
    // are destroyed first and leave its child list before it deletes its children.
    CSemaroSliderBlockImpl block(&pane);
    CColorPicker picker(&pane);
    pane.setupSlider(&block, "Label");
    pane.setupSlider(&block, "Label");
    pane.setupColorPicker(&picker, &block);
    pane.setupColorPicker(&picker, &block);
    EXPECT_EQ(block.text(), "Label");
    EXPECT_EQ(block.value(), 500);

    // The spies start after the setup calls, so signals raised during setup are not counted. A
    // connection made twice would show as a count of 2.
    QSignalSpy values(&pane, &IWgtPane::sliderValueChanged);
    QSignalSpy states(&pane, &IWgtPane::sliderStateChanged);
    QSignalSpy colors(&pane, &IWgtPane::colorPickerColorChanged);
    block.setValue(250);
    block.setEnabled(false);
    // The block is off and the picker hidden by now, yet the colour change is still reported.
    picker.setColor(Qt::red);
    ASSERT_EQ(values.count(), 1);
    EXPECT_EQ(values.at(0).at(0).toDouble(), 250);
    ASSERT_EQ(states.count(), 1);
    EXPECT_FALSE(states.at(0).at(0).toBool());
    ASSERT_EQ(colors.count(), 1);
    EXPECT_EQ(colors.at(0).at(0).value<QColor>(), QColor(Qt::red));
    EXPECT_TRUE(picker.isHidden());
    block.setEnabled(true);
    EXPECT_FALSE(picker.isHidden());
}
