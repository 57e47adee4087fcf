/*
 * Tests the pane for finishing adjustments, which holds a perceptual and an absolute set of
 * sliders. A table describes what each slider shows on entry and which value and switch it writes;
 * the tests walk it to check the neutral state and then each slider alone. The two colour filters
 * share one pair of fields and mirror each other through signals, so their test counts the signals
 * on both sides to prove that the exchange ends. The remaining tests cover names, tabs, colour
 * schemes, the preset entry and the button that returns to the advanced mode.
 */
#include "LogCapture.h"
#include "SliderParamsFields.h"

#include "gui/CColorPicker.h"
#include "gui/CColorSchemes.h"
#include "gui/CSemaroSliderBlockImpl.h"
#include "gui/CWgtPaneFinalTouchImpl.h"
#include "params/CUserParamsPhotoshop.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

using P = CSliderParams;

// One row per slider. Through the member pointers a single loop can set and compare different
// record fields. Two rows may name the same fields, as the colour filters do, so the rows do not
// count distinct settings.
struct Block
{
    const char* name;
    const char* label;
    const char* neutral;   // what the box shows on entry
    double low, high;      // displayed range
    float P::*value;       // the fields the block writes
    bool P::*flag;
};


// The perceptual colour filter has no fields of its own: it moves the
// absolute one's.
const Block kBlocks[] = {
    {"sldrPercShadowsR", "Shadows", "0.0", 0, 255, &P::mPerceptual_Touch_Dark_Value_R, &P::mPerceptual_Touch_Dark_R_Enabled},
    {"sldrPercShadowsG", "Shadows", "0.0", 0, 255, &P::mPerceptual_Touch_Dark_Value_G, &P::mPerceptual_Touch_Dark_G_Enabled},
    {"sldrPercShadowsB", "Shadows", "0.0", 0, 255, &P::mPerceptual_Touch_Dark_Value_B, &P::mPerceptual_Touch_Dark_B_Enabled},
    {"sldrPercShadowsRGB", "Shadows", "0.0", 0, 255, &P::mPerceptual_Touch_Dark_Value_RGB, &P::mPerceptual_Touch_Dark_RGB_Enabled},
    {"sldrPercMiddleR", "Middle", "1.0", 0.1, 10, &P::mPerceptual_Touch_Middle_Value_R, &P::mPerceptual_Touch_Middle_R_Enabled},
    {"sldrPercMiddleG", "Middle", "1.0", 0.1, 10, &P::mPerceptual_Touch_Middle_Value_G, &P::mPerceptual_Touch_Middle_G_Enabled},
    {"sldrPercMiddleB", "Middle", "1.0", 0.1, 10, &P::mPerceptual_Touch_Middle_Value_B, &P::mPerceptual_Touch_Middle_B_Enabled},
    {"sldrPercMiddleRGB", "Middle", "1.0", 0.1, 10, &P::mPerceptual_Touch_Middle_Value_RGB, &P::mPerceptual_Touch_Middle_RGB_Enabled},
    {"sldrPercHighlightsR", "Highlights", "255.0", 0, 255, &P::mPerceptual_Touch_Light_Value_R, &P::mPerceptual_Touch_Light_R_Enabled},
    {"sldrPercHighlightsG", "Highlights", "255.0", 0, 255, &P::mPerceptual_Touch_Light_Value_G, &P::mPerceptual_Touch_Light_G_Enabled},
    {"sldrPercHighlightsB", "Highlights", "255.0", 0, 255, &P::mPerceptual_Touch_Light_Value_B, &P::mPerceptual_Touch_Light_B_Enabled},
    {"sldrPercHighlightsRGB", "Highlights", "255.0", 0, 255, &P::mPerceptual_Touch_Light_Value_RGB, &P::mPerceptual_Touch_Light_RGB_Enabled},
    {"sldrAbsShadowsR", "Shadows", "0.0", 0, 255, &P::mDark_Touch_Value_R, &P::mDark_Touch_R_Enabled},
    {"sldrAbsShadowsG", "Shadows", "0.0", 0, 255, &P::mDark_Touch_Value_G, &P::mDark_Touch_G_Enabled},
    {"sldrAbsShadowsB", "Shadows", "0.0", 0, 255, &P::mDark_Touch_Value_B, &P::mDark_Touch_B_Enabled},
    {"sldrAbsShadowsRGB", "Shadows", "0.0", 0, 255, &P::mDark_Touch_Value_RGB, &P::mDark_Touch_RGB_Enabled},
    {"sldrAbsMiddleR", "Middle", "1.0", 0.1, 10, &P::mMiddle_Touch_Value_R, &P::mMiddle_Touch_R_Enabled},
    {"sldrAbsMiddleG", "Middle", "1.0", 0.1, 10, &P::mMiddle_Touch_Value_G, &P::mMiddle_Touch_G_Enabled},
    {"sldrAbsMiddleB", "Middle", "1.0", 0.1, 10, &P::mMiddle_Touch_Value_B, &P::mMiddle_Touch_B_Enabled},
    {"sldrAbsMiddleRGB", "Middle", "1.0", 0.1, 10, &P::mMiddle_Touch_Value_RGB, &P::mMiddle_Touch_RGB_Enabled},
    {"sldrAbsHighlightsR", "Highlights", "255.0", 0, 255, &P::mLight_Touch_Value_R, &P::mLight_Touch_R_Enabled},
    {"sldrAbsHighlightsG", "Highlights", "255.0", 0, 255, &P::mLight_Touch_Value_G, &P::mLight_Touch_G_Enabled},
    {"sldrAbsHighlightsB", "Highlights", "255.0", 0, 255, &P::mLight_Touch_Value_B, &P::mLight_Touch_B_Enabled},
    {"sldrAbsHighlightsRGB", "Highlights", "255.0", 0, 255, &P::mLight_Touch_Value_RGB, &P::mLight_Touch_RGB_Enabled},
    {"sldrPercContrast", "Contrast", "0.0", 0, 100, &P::mPerceptual_Contrast_Touch_Value, &P::mPerceptual_Contrast_Touch_Enabled},
    {"sldrAbsContrast", "Contrast", "0.0", -100, 100, &P::mContrast_Touch_Value, &P::mContrast_Touch_Enabled},
    {"sldrPercBrightness", "Brightness", "0.0", -255, 255, &P::mPerceptual_Brightness_Touch_Value, &P::mPerceptual_Brightness_Touch_Enabled},
    {"sldrAbsBrightness", "Brightness", "0.0", -255, 255, &P::mBrightness_Touch_Value, &P::mBrightness_Touch_Enabled},
    {"sldrPercColorFilter", "Color Filter", "0.0", 0, 100, &P::mColor_Intensity_Touch_Value, &P::mColor_Touch_Enabled},
    {"sldrAbsColorFilter", "Color Filter", "0.0", 0, 100, &P::mColor_Intensity_Touch_Value, &P::mColor_Touch_Enabled},
};

// Searches the whole tree below the pane by object name; null means that no slider block of that
// name exists.
CSemaroSliderBlockImpl* find(QWidget& pane, const char* name)
{
    return pane.findChild<CSemaroSliderBlockImpl*>(QString::fromLatin1(name));
}

// Writes the pane into a fresh Final Touch record, so that two results differ only in what the
// controls contributed.
CUserParamsPhotoshop applied(CWgtPaneFinalTouchImpl& pane)
{
    CUserParamsPhotoshop params(GUIMode_FinalTouch);
    pane.applyGUIParams(params);
    return params;
}

} // namespace

// Entering Final Touch changes nothing until the user switches a control on.
TEST(CWgtPaneFinalTouchImpl, EntersNeutralAndSwitchedOff)
{
    CWgtPaneFinalTouchImpl pane(nullptr);
    pane.resetToFactory("Automatic");   // what the window's preset list does on entry
    // Together with the lookups below, this shows that the table and the pane hold the same
    // sliders; one missing on either side fails.
    EXPECT_EQ(pane.findChildren<CSemaroSliderBlockImpl*>().size(), static_cast<qsizetype>(std::size(kBlocks)));
    for (const Block& b : kBlocks) {
        SCOPED_TRACE(b.name);
        const CSemaroSliderBlockImpl* block = find(pane, b.name);
        ASSERT_NE(block, nullptr);
        EXPECT_FALSE(block->isBlockEnabled());
        EXPECT_EQ(block->text(), QString::fromLatin1(b.label));
        // Compares the text in the box, so the conversion from track position to displayed number
        // is checked along with the entry state.
        EXPECT_EQ(block->valueText(), QString::fromLatin1(b.neutral));
        EXPECT_EQ(block->displayedMinimum(), b.low);
        EXPECT_EQ(block->displayedMaximum(), b.high);
    }
    // The neutral record: every touch switch off; middles, the bipolar
    // contrast and the brightnesses at their neutral 500.
    const CUserParamsPhotoshop params = applied(pane);
    for (const Block& b : kBlocks)
        EXPECT_FALSE(params.*b.flag) << b.name;
    // Track positions, not displayed numbers. 500 is the middle of the 0 to 1000 track, which the
    // middle sliders show as 1.0 and the ranges running from minus to plus show as 0.0.
    EXPECT_EQ(params.mMiddle_Touch_Value_RGB, 500);
    EXPECT_EQ(params.mPerceptual_Touch_Middle_Value_G, 500);
    EXPECT_EQ(params.mContrast_Touch_Value, 500);
    EXPECT_EQ(params.mBrightness_Touch_Value, 500);
    EXPECT_EQ(params.mPerceptual_Brightness_Touch_Value, 500);
    // The highlights run backwards, so position 0 stands for the displayed 255.
    EXPECT_EQ(params.mPerceptual_Touch_Light_Value_B, 0);
    EXPECT_EQ(params.mLight_Touch_Value_RGB, 0);
    // This contrast has no negative side: its range is 0 to 100, so neutral lies at position 0 and
    // not at 500.
    EXPECT_EQ(params.mPerceptual_Contrast_Touch_Value, 0);
}

// Each block writes its own value and switch and nothing else.
TEST(CWgtPaneFinalTouchImpl, EachBlockWritesOnlyItsFields)
{
    CWgtPaneFinalTouchImpl pane(nullptr);
    // Read before a preset is loaded. The comparisons below are made after a load, so they also
    // require that loading "Automatic" writes the same record as a newly built pane.
    const CUserParamsPhotoshop neutral = applied(pane);
    // A fractional start and step that a float holds exactly, so the comparison needs no
    // tolerance. Over the 30 rows the value climbs to 101.25 + 29 * 23.5 = 782.75, still within
    // the track.
    float value = 101.25f;
    for (const Block& b : kBlocks) {
        SCOPED_TRACE(b.name);
        // Undoes the value and switch of the previous row; otherwise they would appear as extra
        // differences in this one.
        pane.resetToFactory("Automatic");
        CSemaroSliderBlockImpl* block = find(pane, b.name);
        block->setEnabled(true);
        block->setValue(value);
        // A copy of the neutral record with just two fields changed. A block writing into a
        // neighbour's field, for instance G instead of R, would differ from it twice: once where
        // the value is missing and once where it landed.
        CUserParamsPhotoshop expected = neutral;
        expected.*b.value = value;
        expected.*b.flag = true;
        EXPECT_EQ(SliderDifferences(applied(pane), expected), "");
        value += 23.5f;
    }
}

// The two colour filters are one setting: each follows the other once, and
// an unchanged value, state or colour goes no further.
TEST(CWgtPaneFinalTouchImpl, MirroredColorFiltersSettle)
{
    CWgtPaneFinalTouchImpl pane(nullptr);
    CSemaroSliderBlockImpl* perc = pane.sldrPercColorFilter;
    CSemaroSliderBlockImpl* abs = pane.sldrAbsColorFilter;
    // Both sides are watched for value, state and colour, because a missing echo shows up on the
    // receiving side and an endless exchange on either.
    QSignalSpy percValues(perc, &CSemaroSliderBlockImpl::valueChanged);
    QSignalSpy absValues(abs, &CSemaroSliderBlockImpl::valueChanged);
    QSignalSpy percStates(perc, &CSemaroSliderBlockImpl::stateChanged);
    QSignalSpy absStates(abs, &CSemaroSliderBlockImpl::stateChanged);
    QSignalSpy percColors(pane.colrPickPercColorFilter, &CColorPicker::colorChanged);
    QSignalSpy absColors(pane.colrPickAbsColorFilter, &CColorPicker::colorChanged);

    // Describes one direction of the mirroring, so that the same steps can run from the perceptual
    // side and then from the absolute side.
    const struct
    {
        CSemaroSliderBlockImpl* from;
        CSemaroSliderBlockImpl* to;
        CColorPicker* fromPicker;
        CColorPicker* toPicker;
    } kWays[] = {{perc, abs, pane.colrPickPercColorFilter, pane.colrPickAbsColorFilter},
                 {abs, perc, pane.colrPickAbsColorFilter, pane.colrPickPercColorFilter}};
    // These three change after each pass, so that every step is a real change: the first pass uses
    // 250, red 40 and on, the second 375, red 140 and off. A repeated value would send no signal
    // and leave the counts at zero.
    double value = 250;
    int red = 40;
    bool enabled = true;
    for (const auto& way : kWays) {
        // Starts the counts afresh, so each direction is judged by itself.
        percValues.clear(); absValues.clear(); percStates.clear(); absStates.clear();
        percColors.clear(); absColors.clear();
        way.from->setValue(value);
        way.from->setEnabled(enabled);
        way.fromPicker->setColor(QColor(red, 200, 10));
        // Only the sending side was touched, so what the other side holds now has arrived through
        // the mirroring.
        EXPECT_EQ(way.to->value(), value);
        EXPECT_EQ(way.to->isBlockEnabled(), enabled);
        EXPECT_EQ(way.toPicker->color(), QColor(red, 200, 10));
        // One report per side means that the receiver took the change over and that its own
        // signal, coming back to the sender, found nothing left to change.
        EXPECT_EQ(percValues.count(), 1);
        EXPECT_EQ(absValues.count(), 1);
        EXPECT_EQ(percStates.count(), 1);
        EXPECT_EQ(absStates.count(), 1);
        EXPECT_EQ(percColors.count(), 1);
        EXPECT_EQ(absColors.count(), 1);
        // Both pickers show while the (shared) filter is on.
        EXPECT_EQ(pane.colrPickPercColorFilter->isHidden(), !enabled);
        EXPECT_EQ(pane.colrPickAbsColorFilter->isHidden(), !enabled);
        value += 125;
        red += 100;
        enabled = !enabled;
    }
    // The absolute picker's colour is the touch colour.
    const CUserParamsPhotoshop params = applied(pane);
    // Left by the second pass: 40 + 100 = 140. That pass also switched the filter off, so the
    // colour and the intensity of 250 + 125 = 375 are written regardless of the switch.
    EXPECT_EQ(params.mColor_Touch_Value_R, 140);
    EXPECT_EQ(params.mColor_Touch_Value_G, 200);
    EXPECT_EQ(params.mColor_Touch_Value_B, 10);
    EXPECT_EQ(params.mColor_Intensity_Touch_Value, 375);
}

TEST(CWgtPaneFinalTouchImpl, FormNamesTabsAndPickers)
{
    CWgtPaneFinalTouchImpl pane(nullptr);
    EXPECT_EQ(pane.tabCtnrFinalTouch->count(), 2);
    EXPECT_EQ(pane.tabCtnrFinalTouch->tabText(0), "Perceptual");
    EXPECT_EQ(pane.tabCtnrFinalTouch->tabText(1), "Absolute");
    // Both sides are built alike and their object names differ only in this part, so one loop
    // checks the two of them.
    for (const char* kind : {"Perc", "Abs"}) {
        const QString k = QString::fromLatin1(kind);
        const auto* levels = pane.findChild<QGroupBox*>("grpBx" + k + "Levels");
        const auto* light = pane.findChild<QGroupBox*>("grpBx" + k + "LightAndColor");
        // Both groups are dereferenced next, so the test has to stop here if one is absent.
        ASSERT_TRUE(levels && light) << kind;
        EXPECT_EQ(levels->title(), "Levels");
        EXPECT_EQ(light->title(), "Light and Color");
        const auto* channels = pane.findChild<QTabWidget*>("tabCtnr" + k + "RGB");
        ASSERT_NE(channels, nullptr);
        ASSERT_EQ(channels->count(), 4);
        // The order matters: it is the expected order of the tab pages, matched by index below.
        const char* const kChannels[] = {"R", "G", "B", "RGB"};
        for (int i = 0; i < 4; ++i) {
            const QString ch = QString::fromLatin1(kChannels[i]);
            // Page and slider names are put together from side, level and channel, for example
            // tabPercR and sldrPercShadowsR, so a slider placed on the wrong channel page is
            // found.
            EXPECT_EQ(channels->widget(i)->objectName(), "tab" + k + ch);
            for (const char* level : {"Shadows", "Middle", "Highlights"})
                EXPECT_TRUE(channels->widget(i)->isAncestorOf(
                    pane.findChild<QWidget*>("sldr" + k + QString::fromLatin1(level) + ch)));
        }
        const auto* dummy = pane.findChild<QTabWidget*>("tabCtnr" + k + "Dummy");
        ASSERT_NE(dummy, nullptr);
        // A tab widget with a single page, which holds the colour filter's picker.
        EXPECT_EQ(dummy->count(), 1);
        const auto* picker = pane.findChild<CColorPicker*>("colrPick" + k + "ColorFilter");
        ASSERT_NE(picker, nullptr);
        EXPECT_TRUE(dummy->isAncestorOf(picker));
        EXPECT_TRUE(picker->isHidden());   // its filter starts off
    }
    EXPECT_EQ(pane.findChildren<CColorPicker*>().size(), 2);
    EXPECT_EQ(pane.btnBack->text(), "Return to Advanced");

    // The overall perceptual middle is the amber variant of its channels' scheme.
    const auto stops = [&](const char* name) {
        return find(pane, name)->findChild<CThinHorizontalSlider*>("sldrValue")->colorStops();
    };
    EXPECT_EQ(stops("sldrPercMiddleR"), CColorSchemes::scheme(5));
    EXPECT_EQ(stops("sldrPercMiddleRGB"), CColorSchemes::scheme(CColorSchemes::kScheme5Amber));
    // Without this line the two checks above would still pass if both schemes held the same
    // colours.
    EXPECT_NE(stops("sldrPercMiddleRGB"), stops("sldrPercMiddleR"));
}

TEST(CWgtPaneFinalTouchImpl, PresetEntryReturnButtonAndLog)
{
    CWgtPaneFinalTouchImpl pane(nullptr);
    // Starts empty, so the count shows that the pane adds exactly one entry; a combo box selects
    // the first item it receives by itself.
    QComboBox list;
    pane.addExtraPresetEntries(&list);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.itemText(0), "Automatic");
    EXPECT_EQ(list.currentIndex(), 0);

    QSignalSpy modes(&pane, &IWgtPane::changeMode);
    // Going back needs no earlier run, so the button is usable from the start. It is withdrawn
    // during a run and stays so after one that failed.
    EXPECT_TRUE(pane.btnBack->isEnabled());
    pane.coreStarted();
    EXPECT_FALSE(pane.btnBack->isEnabled());
    pane.coreFinished(false);
    EXPECT_FALSE(pane.btnBack->isEnabled());
    pane.coreStarted();
    pane.coreFinished(true);
    // An assertion, because click() on a disabled button has no effect and the missing mode change
    // would hide the real cause.
    ASSERT_TRUE(pane.btnBack->isEnabled());
    pane.btnBack->click();
    ASSERT_EQ(modes.count(), 1);
    EXPECT_EQ(modes.at(0).at(0).value<EGUIMode>(), GUIMode_Advanced);

    pane.sldrAbsColorFilter->setEnabled(true);
    // The switch of the absolute filter alone is enough to set the shared flag in the record.
    EXPECT_TRUE(applied(pane).mColor_Touch_Enabled);
}
