/*
 * Builds the one-slider pane for modes 17 to 30 and checks it against a table of expected labels,
 * ranges, start texts, colour schemes and record fields. The first two tests walk the table: one
 * inspects a pane as it opens, the other moves and switches its slider, then has applyGUIParams
 * write into a CUserParamsPhotoshop that is read back. The last test follows the extra colour
 * picker of GUIMode_ColorFilter. Panes and records are built anew for each row or test, so no row
 * depends on the one before it.
 */
#include "gui/CColorPicker.h"
#include "gui/CColorSchemes.h"
#include "gui/CSemaroSliderBlockImpl.h"
#include "gui/CWgtPaneGenericImpl.h"
#include "params/CUserParamsPhotoshop.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

struct Single
{
    int mode;
    const char* label;
    double low, high;     // displayed range
    const char* start;    // what the box shows
    int scheme;
    // Pointers to members, so one loop can check a different record field per mode through
    // params.*s.value and params.*s.flag.
    float CSliderParams::*value;
    bool CSliderParams::*flag;
};

using P = CSliderParams;

// Saturation, Brightness and Gamma open inside their range; the other eleven rows open at its low
// end, as Temperature does at 2000.
const Single kSingles[] = {
    {17, "Sharpness I", 30, 71, "30.0", 6, &P::SemaroLevelValue, &P::SemaroLevelEnabled},
    {18, "Smart Blur", 0, 1, "0.0", 9, &P::SemaroLevel3Value, &P::SemaroLevel3Enabled},
    {19, "Illumination", 0, 10, "0.0", 7, &P::ClarityFilterValue, &P::ClarityFilterEnabled},
    {20, "Digital Flash", 0, 100, "0.0", 8, &P::mDigital_Flash_Value, &P::DigitalFlashEnabled},
    {21, "Saturation", 0, 10, "5.0", 8, &P::SaturationValue, &P::SaturationEnabled},
    {22, "Contrast", 0, 100, "0.0", 1, &P::Contrast2Value, &P::Contrast2Enabled},
    {23, "Brightness", -255, 255, "0.0", 2, &P::Brightness2Value, &P::Brightness2Enabled},
    {24, "Gamma", 0.1, 10, "1.0", 12, &P::PerceptualGamma, &P::PerceptualGammaEnabled},
    {25, "B&W Spots", 0.5, 100, "0.5", 1, &P::SaltPepperValue, &P::SaltPepperEnabled},
    {26, "Noise", 0.5, 5, "0.5", 1, &P::BilinearFilteringValue, &P::BilinearFilteringEnabled},
    {27, "Moire", 0.1, 10, "0.1", 1, &P::mMoire_Value, &P::Moire_Enabled},
    {28, "Temperature", 2000, 10000, "2000.0", 11, &P::Temperature_Value, &P::Temperature_Enabled},
    {29, "AutoColor", 0, 100, "0.0", 1, &P::mAuto_Color_Value, &P::mAuto_Color_Enabled},
    {30, "Color Filter", 0, 100, "0.0", 11, &P::mColor_Effect_Intensity_Value, &P::mColor_Effect_Intensity_Enabled},
};

// Finds the inner slider by its object name, so renaming that child must be matched here.
CThinHorizontalSlider::ColorStops stopsOf(const CSemaroSliderBlockImpl* block)
{
    return block->findChild<CThinHorizontalSlider*>("sldrValue")->colorStops();
}

} // namespace

TEST(CWgtPaneGenericImpl, EachModeSetsUpItsSlider)
{
    for (const Single& s : kSingles) {
        SCOPED_TRACE(s.label);
        CWgtPaneGenericImpl pane(nullptr, static_cast<EGUIMode>(s.mode));
        const CSemaroSliderBlockImpl* block = pane.sldrGeneric;
        EXPECT_EQ(block->text(), QString::fromLatin1(s.label));
        // Compared as exact doubles: a bound such as 0.1 must come back unrounded.
        EXPECT_EQ(block->displayedMinimum(), s.low);
        EXPECT_EQ(block->displayedMaximum(), s.high);
        EXPECT_EQ(block->valueText(), QString::fromLatin1(s.start));
        // The slider's own value, unlike the displayed text, must equal what a fresh record of the
        // mode holds. The temporary record lives until the comparison is done.
        EXPECT_EQ(block->value(), *CUserParamsPhotoshop(s.mode).mSingleValue);
        EXPECT_TRUE(block->isBlockEnabled());
        EXPECT_EQ(block->width(), CWgtPaneGenericImpl::kSliderWidth);
        EXPECT_EQ(stopsOf(block), CColorSchemes::scheme(s.scheme));
        EXPECT_EQ(pane.colorPicker() != nullptr, s.mode == GUIMode_ColorFilter);
    }
}

// The slider's value reaches the record exactly, and a slider the user
// switched off turns its filter off.
TEST(CWgtPaneGenericImpl, WritesValueAndSwitch)
{
    for (const Single& s : kSingles) {
        SCOPED_TRACE(s.label);
        CWgtPaneGenericImpl pane(nullptr, static_cast<EGUIMode>(s.mode));
        // 612.5 has an exact float form, so the double survives the conversion and EXPECT_EQ needs
        // no tolerance.
        pane.sldrGeneric->setValue(612.5);
        CUserParamsPhotoshop params(s.mode);
        pane.applyGUIParams(params);
        EXPECT_EQ(params.*s.value, 612.5f);
        EXPECT_TRUE(params.*s.flag);

        pane.sldrGeneric->setEnabled(false);
        CUserParamsPhotoshop off(s.mode);
        pane.applyGUIParams(off);
        // Switching off clears only the flag; the value is still written.
        EXPECT_EQ(off.*s.value, 612.5f);
        EXPECT_FALSE(off.*s.flag);
    }
}

// Mode 30's colour is a stored control like any other: it has a name, it
// reaches the record, and it shows only while its slider is on.
TEST(CWgtPaneGenericImpl, ColorFilterPicker)
{
    CWgtPaneGenericImpl pane(nullptr, GUIMode_ColorFilter);
    auto* picker = pane.findChild<CColorPicker*>("colrPickGeneric");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker, pane.colorPicker());
    EXPECT_TRUE(pane.sldrGeneric->isAncestorOf(picker));
    EXPECT_EQ(picker->color(), QColor(0, 255, 0));   // the mode's starting colour

    QSignalSpy colors(&pane, &IWgtPane::colorPickerColorChanged);
    picker->setColor(QColor(12, 34, 56));
    EXPECT_EQ(colors.count(), 1);
    CUserParamsPhotoshop params(GUIMode_ColorFilter);
    pane.applyGUIParams(params);
    EXPECT_EQ(params.mColor_Value_R, 12);
    EXPECT_EQ(params.mColor_Value_G, 34);
    EXPECT_EQ(params.mColor_Value_B, 56);

    // The pane is never shown, so isVisible() would be false throughout. isHidden() reports only
    // whether the picker itself was hidden.
    EXPECT_FALSE(picker->isHidden());
    pane.sldrGeneric->setEnabled(false);
    EXPECT_TRUE(picker->isHidden());
    pane.sldrGeneric->setEnabled(true);
    EXPECT_FALSE(picker->isHidden());
}
