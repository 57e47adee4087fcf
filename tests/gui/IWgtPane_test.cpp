#include "gui/CColorPicker.h"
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

TEST(IWgtPane, EachPaneHasItsFlagsAndDriver)
{
    CARGBPlane in(4, 3, "in"), out(4, 3, "out");
    for (const PaneKind& k : kPanes) {
        SCOPED_TRACE(k.name);
        QWidget window;
        IWgtPane* pane = k.make(&window);
        EXPECT_EQ(pane->parentDialog(), &window);
        EXPECT_EQ(pane->parentWidget(), &window);
        EXPECT_EQ(pane->mode(), k.mode);
        EXPECT_EQ(pane->usesPresets(), k.usesPresets);
        EXPECT_EQ(pane->autoRefresh(), k.autoRefresh);
        EXPECT_EQ(pane->worksOnResult(), k.worksOnResult);

        QObject owner;
        CThreadedCore* core = pane->createThreadedCore(&in, &out, &owner);
        ASSERT_NE(core, nullptr);
        EXPECT_EQ(core->parent(), &owner);
        EXPECT_EQ(qobject_cast<CThreadedCore_FinalTouch*>(core) != nullptr, k.finalTouchCore);
        EXPECT_EQ(qobject_cast<CThreadedCore_Semaro*>(core) != nullptr, !k.finalTouchCore);
    }
}

TEST(IWgtPane, ResetSwitchesEverySliderOffAtTheMiddle)
{
    for (const PaneKind& k : kPanes) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<IWgtPane> pane(k.make(nullptr));
        const auto blocks = pane->findChildren<CSemaroSliderBlockImpl*>();
        ASSERT_FALSE(blocks.isEmpty());
        for (CSemaroSliderBlockImpl* block : blocks) {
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
    CSemaroSliderBlockImpl block(&pane);
    CColorPicker picker(&pane);
    pane.setupSlider(&block, "Label");
    pane.setupSlider(&block, "Label");
    pane.setupColorPicker(&picker, &block);
    pane.setupColorPicker(&picker, &block);
    EXPECT_EQ(block.text(), "Label");
    EXPECT_EQ(block.value(), 500);

    QSignalSpy values(&pane, &IWgtPane::sliderValueChanged);
    QSignalSpy states(&pane, &IWgtPane::sliderStateChanged);
    QSignalSpy colors(&pane, &IWgtPane::colorPickerColorChanged);
    block.setValue(250);
    block.setEnabled(false);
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
