/*
 * Checks the three-slider pane in the two modes it supports and in one it rejects. A table gives
 * the expected label, range, colours and record fields for each slider; the pane is built per
 * mode, compared with the table, then altered and written into a parameter record. That record is
 * compared as a whole with one built by hand, so a stray write shows up as well as a missing one.
 * In the rejected mode the pane still has its slider blocks but only raises warnings.
 */
#include "LogCapture.h"
#include "MessageBoxRecorder.h"
#include "SliderParamsFields.h"

#include "gui/CColorSchemes.h"
#include "gui/CSemaroSliderBlockImpl.h"
#include "gui/CWgtPane3SlidersImpl.h"
#include "params/CUserParamsPhotoshop.h"

#include <gtest/gtest.h>

namespace {

using P = CSliderParams;

// One row of expectations. The member pointers name the record fields the slider writes, so one
// loop can check different sliders without a branch for each.
struct Slider
{
    const char* label;
    const char* shown;   // the starting value as the box shows it
    // Position on the 0 to 1000 track, which differs from the displayed number: Highlights runs
    // backwards from 255 to 0, so position 255 shows 255 - 0.255 * 255 = 189.975, rounded to
    // 190.0.
    double internal;
    double low, high;
    int scheme;
    float P::*value;
    bool P::*flag;
};

struct ModeCase
{
    EGUIMode mode;
    Slider sliders[3];   // sldr1 .. sldr3
};

const ModeCase kModes[] = {
    {GUIMode_Adjustments,
     {{"Saturation", "5.0", 500, 0, 10, 8, &P::SaturationValue, &P::SaturationEnabled},
      {"Highlights", "190.0", 255, 0, 255, 1, &P::PerceptualLight, &P::PerceptualLightEnabled},
      {"Dark", "0.0", 0, 0, 255, 1, &P::PerceptualDark, &P::PerceptualDarkEnabled}}},
    {GUIMode_SmartLevels,
     {{"Highlights", "190.0", 255, 0, 255, 1, &P::PerceptualLight, &P::PerceptualLightEnabled},
      {"Middle", "1.0", 500, 0.1, 10, 12, &P::PerceptualMiddle, &P::PerceptualMiddleEnabled},
      {"Dark", "0.0", 0, 0, 255, 1, &P::PerceptualDark, &P::PerceptualDarkEnabled}}},
};

} // namespace

TEST(CWgtPane3SlidersImpl, BothModesStartEnabledAtTheirValues)
{
    for (const ModeCase& m : kModes) {
        SCOPED_TRACE(m.mode);
        // Must exist before the pane, because the setup lines checked below are logged while the
        // pane is being constructed.
        LogCapture log;
        CWgtPane3SlidersImpl pane(nullptr, m.mode);
        CSemaroSliderBlockImpl* const blocks[3] = {pane.sldr1, pane.sldr2, pane.sldr3};
        for (int i = 0; i < 3; ++i) {
            const Slider& s = m.sliders[i];
            SCOPED_TRACE(s.label);
            EXPECT_EQ(blocks[i]->text(), QString::fromLatin1(s.label));
            EXPECT_EQ(blocks[i]->valueText(), QString::fromLatin1(s.shown));
            EXPECT_EQ(blocks[i]->value(), s.internal);
            EXPECT_EQ(blocks[i]->displayedMinimum(), s.low);
            EXPECT_EQ(blocks[i]->displayedMaximum(), s.high);
            EXPECT_TRUE(blocks[i]->isBlockEnabled());
            // The colours belong to the inner track widget, which is reached by its object name.
            EXPECT_EQ(blocks[i]->findChild<CThinHorizontalSlider*>("sldrValue")->colorStops(),
                      CColorSchemes::scheme(s.scheme));
            EXPECT_TRUE(log.hasLine("SETUP_SLIDER_WITH_DEFVALUE" + std::string(s.label)));
        }
        EXPECT_EQ(log.count("Enabled:0"), 3);   // logged before the sliders are switched on
        EXPECT_TRUE(log.hasLine("Range:[255.00,0.00] Default:255.00"));

        // Each block writes its value and switch, and nothing else.
        blocks[0]->setValue(111.5);
        blocks[1]->setEnabled(false);
        // Starts from the mode's own record, so a field not assigned below must come back
        // unchanged.
        CUserParamsPhotoshop expected(m.mode);
        CSliderParams& e = expected;
        e.*m.sliders[0].value = 111.5f;
        e.*m.sliders[0].flag = true;
        // A switched-off slider still writes its value; only its flag tells that it is off.
        e.*m.sliders[1].value = static_cast<float>(m.sliders[1].internal);
        e.*m.sliders[2].value = static_cast<float>(m.sliders[2].internal);
        e.*m.sliders[2].flag = true;
        CUserParamsPhotoshop params(m.mode);
        pane.applyGUIParams(params);
        EXPECT_EQ(SliderDifferences(params, expected), "");
        EXPECT_TRUE(log.hasLine("-> Begin Globals Listing: in CWgtPane3SlidersImpl::applyGUIParams"));
    }
}

TEST(CWgtPane3SlidersImpl, InvalidModeWarnsAndWritesNothing)
{
    // Installed before the pane, since the first warning already comes from the constructor.
    MessageBoxRecorder boxes;
    CWgtPane3SlidersImpl pane(nullptr, GUIMode_Advanced);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Note:");
    EXPECT_EQ(boxes.boxes[0].text, "invalid mode in CWgtPane3SlidersImpl::setSliders");
    EXPECT_EQ(boxes.boxes[0].icon, EMsgIcon::Warning);

    // Moves a slider away from its start, so that a write in the rejected mode would show in the
    // final comparison.
    pane.sldr1->setValue(700);
    CUserParamsPhotoshop params(GUIMode_Advanced);
    pane.applyGUIParams(params);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].title, "Note:");
    EXPECT_EQ(boxes.boxes[1].text, "invalid mode in CWgtPane3SlidersImpl::applyGUIParams");
    EXPECT_EQ(SliderDifferences(params, CUserParamsPhotoshop(GUIMode_Advanced)), "");
}
