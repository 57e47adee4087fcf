/*
 * Tests the advanced pane as a user and the surrounding window meet it: presets go in by name,
 * controls are changed, and the result is read back through a parameter record. Controls are
 * reached either by object name or as members of the pane. Besides the values, the tests cover the
 * grouping and labels of the controls, the collapsed and extended layouts, the signals sent to the
 * window, and the button that depends on the outcome of a run. Most checks run without showing the
 * pane, which is why hidden state is queried rather than visibility there.
 */
#include "LogCapture.h"
#include "SliderParamsFields.h"

#include "gui/CColorPicker.h"
#include "gui/CSemaroSliderBlockImpl.h"
#include "gui/CWgtPaneAdvancedImpl.h"
#include "params/CUserParamsPhotoshop.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Ties a preset's name, as passed to the pane, to the mode number that builds the matching record.
struct Factory
{
    const char* name;
    int mode;
};

const Factory kFactories[] = {
    {"Automatic", 0}, {"AutomaticPro", 1}, {"AutoContrast", 2}, {"AutoLevels", 3},
    {"AutoColor", 4}, {"AutoSaturation", 5}, {"Portrait", 6}, {"PortraitPro", 7},
    {"Macro", 8}, {"MacroPro", 9}, {"Landscape", 10}, {"LandscapePro", 11},
};

// Writes the pane into a fresh Advanced record and returns it. Fields the pane does not write
// therefore keep their Advanced defaults, whichever preset is loaded.
CUserParamsPhotoshop applied(CWgtPaneAdvancedImpl& pane)
{
    CUserParamsPhotoshop params(GUIMode_Advanced);
    pane.applyGUIParams(params);
    return params;
}

// Looks a slider up by object name through the whole widget tree, however deep its group or tab is
// nested. The result is null when the name or the type does not match.
CSemaroSliderBlockImpl* block(QWidget& pane, const char* name)
{
    return pane.findChild<CSemaroSliderBlockImpl*>(QString::fromLatin1(name));
}

} // namespace

// Loading a factory preset into the controls and reading them back gives the
// factory mode's own record: no value snapped to its display, no field
// written from the wrong slider, every switch where the preset put it.
TEST(CWgtPaneAdvancedImpl, FactoryPresetsRoundTripExactly)
{
    // One pane serves all presets in turn, so a value or switch left over from the previous preset
    // would show up as a difference in the next.
    CWgtPaneAdvancedImpl pane(nullptr);
    for (const Factory& f : kFactories) {
        SCOPED_TRACE(f.name);
        pane.resetToFactory(QString::fromLatin1(f.name));
        const CUserParamsPhotoshop got = applied(pane);
        // Built from the mode number alone, without passing through the controls, so it is an
        // independent reference for what the pane returns.
        const CUserParamsPhotoshop want(f.mode);
        EXPECT_EQ(SliderDifferences(got, want), "");
    }
}

// Object names are the stored format of presets; the titles are what the
// user reads.
TEST(CWgtPaneAdvancedImpl, EveryControlHasItsNameGroupAndLabel)
{
    struct Control
    {
        const char* slider;
        const char* group;
        const char* label;
    };
    // Labels repeat between the _Perc and _Abs sliders, so only the object name identifies a
    // control. Names and labels may also differ, as with sldrShadows_Perc, which reads "Dark".
    const Control kControls[] = {
        {"sldrIllumination", "grpBxLighting", "Illumination"},
        {"sldrDigitalFlash", "grpBxLighting", "Digital Flash"},
        {"sldrSaturation", "grpBxLighting", "Saturation"},
        {"sldrContrast_Perc", "grpBxPerceptualAbsolute", "Contrast"},
        {"sldrGamma_Perc", "grpBxPerceptualAbsolute", "Gamma"},
        {"sldrHighlights_Perc", "grpBxPerceptualAbsolute", "Highlights"},
        {"sldrMiddle_Perc", "grpBxPerceptualAbsolute", "Middle"},
        {"sldrBrightness_Perc", "grpBxPerceptualAbsolute", "Brightness"},
        {"sldrShadows_Perc", "grpBxPerceptualAbsolute", "Dark"},
        {"sldrContrast_Abs", "grpBxPerceptualAbsolute", "Contrast"},
        {"sldrGamma_Abs", "grpBxPerceptualAbsolute", "Gamma"},
        {"sldrHighlights_Abs", "grpBxPerceptualAbsolute", "Highlights"},
        {"sldrMiddle_Abs", "grpBxPerceptualAbsolute", "Middle"},
        {"sldrBrightness_Abs", "grpBxPerceptualAbsolute", "Brightness"},
        {"sldrShadows_Abs", "grpBxPerceptualAbsolute", "Dark"},
        {"sldrTemperature", "grpBxColor", "Temperature"},
        {"sldrAutoColor", "grpBxColor", "AutoColor"},
        {"sldrColorFilter", "grpBxColor", "Color Filter"},
        {"sldrBlackAndWhiteSpots", "grpBxArtefacts", "B&W Spots"},
        {"sldrNoise", "grpBxArtefacts", "Noise"},
        {"sldrMoire", "grpBxArtefacts", "Moire"},
        {"sldrSemaro1", "grpBxTexture", "Sharpness I"},
        {"sldrSemaro2", "grpBxTexture", "Sharpness II"},
        {"sldrSemaro3", "grpBxTexture", "Smart Blur"},
        {"sldrFade", "grpBxGlobal", "Fade"},
        {"sldrAutoContrast", "grpBxGlobal", "AutoContrast"},
    };
    CWgtPaneAdvancedImpl pane(nullptr);
    for (const Control& c : kControls) {
        SCOPED_TRACE(c.slider);
        const CSemaroSliderBlockImpl* slider = block(pane, c.slider);
        ASSERT_NE(slider, nullptr);
        const auto* group = pane.findChild<QGroupBox*>(QString::fromLatin1(c.group));
        ASSERT_NE(group, nullptr);
        // Tests ancestry instead of the direct parent, because tab pages may lie between the group
        // and the slider.
        EXPECT_TRUE(group->isAncestorOf(slider));
        EXPECT_EQ(slider->text(), QString::fromLatin1(c.label));
        EXPECT_EQ(slider->toolTip(), QString::fromLatin1(c.label));
    }
    // Turns the table into a complete list: a slider added to the pane without a row here fails
    // the test.
    EXPECT_EQ(pane.findChildren<CSemaroSliderBlockImpl*>().size(), static_cast<qsizetype>(std::size(kControls)));

    const std::pair<const char*, const char*> kGroups[] = {
        {"grpBxLighting", "Lighting Functions"}, {"grpBxPerceptualAbsolute", "Perceptual / Absolute"},
        {"grpBxColor", "Color Functions"},       {"grpBxArtefacts", "Artifacts Reduction"},
        {"grpBxTexture", "Texture"},             {"grpBxGlobal", "Global"},
    };
    for (const auto& [name, title] : kGroups) {
        const auto* group = pane.findChild<QGroupBox*>(QString::fromLatin1(name));
        ASSERT_NE(group, nullptr) << name;
        EXPECT_EQ(group->title(), QString::fromLatin1(title));
    }

    const auto* tabs = pane.findChild<QTabWidget*>("tabCtnrSmartFilter");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Perceptual");
    EXPECT_EQ(tabs->tabText(1), "Absolute");
    // The two sets of sliders share their labels, so swapped tab pages would be hard to notice by
    // eye; one slider from each set pins the order.
    EXPECT_TRUE(tabs->widget(0)->isAncestorOf(block(pane, "sldrShadows_Perc")));
    EXPECT_TRUE(tabs->widget(1)->isAncestorOf(block(pane, "sldrShadows_Abs")));

    const auto* picker = pane.findChild<CColorPicker*>("colrPickAutoColor");
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(pane.findChild<QGroupBox*>("grpBxColor")->isAncestorOf(picker));
    EXPECT_EQ(pane.findChildren<CColorPicker*>().size(), 1);
    const auto* finalTouch = pane.findChild<QPushButton*>("btnFinalTouch");
    ASSERT_NE(finalTouch, nullptr);
    EXPECT_EQ(finalTouch->text(), "Final Touch");
    // Looked up by the common base class, so the check does not depend on the concrete kind of
    // button.
    ASSERT_NE(pane.findChild<QAbstractButton*>("btnExtendSettings"), nullptr);
    ASSERT_NE(pane.findChild<QAbstractButton*>("btnCollapseSettings"), nullptr);
    const auto* label = pane.findChild<QLabel*>("lblExtendedSettings");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), " Extended Settings");
}

TEST(CWgtPaneAdvancedImpl, StartsCollapsedAndExtendsOnRequest)
{
    CWgtPaneAdvancedImpl pane(nullptr);
    // isVisible() is true only when the ancestors are shown as well, so without this call the
    // visibility checks for the extended state would fail.
    pane.show();
    const char* const kExtended[] = {"grpBxPerceptualAbsolute", "grpBxArtefacts", "grpBxColor"};
    // Checks one state completely: the three extended groups and the two buttons follow the flag,
    // while the lighting group, the texture group and the fade slider stay visible and the
    // auto-contrast slider stays hidden in both states.
    auto expectExtended = [&](bool extended) {
        for (const char* name : kExtended)
            EXPECT_EQ(pane.findChild<QWidget*>(name)->isVisible(), extended) << name;
        EXPECT_EQ(pane.btnCollapseSettings->isVisible(), extended);
        EXPECT_EQ(pane.btnExtendSettings->isVisible(), !extended);
        EXPECT_TRUE(pane.grpBxLighting->isVisible());
        EXPECT_TRUE(pane.grpBxTexture->isVisible());
        EXPECT_TRUE(pane.sldrFade->isVisible());
        EXPECT_FALSE(pane.sldrAutoContrast->isVisible());
    };
    expectExtended(false);
    pane.btnExtendSettings->click();
    expectExtended(true);
    // Taken while extended, to be compared after collapsing. The size hint shows that the layout
    // gives the space back, not just that the groups vanish.
    const QSize extendedSize = pane.sizeHint();
    pane.btnCollapseSettings->click();
    expectExtended(false);
    EXPECT_LT(pane.sizeHint().height(), extendedSize.height());
}

// The hidden auto-contrast slider carries only its switch: the preset that
// turns auto contrast on must reach the record, and its value never does.
TEST(CWgtPaneAdvancedImpl, HiddenAutoContrastSwitchTravels)
{
    CWgtPaneAdvancedImpl pane(nullptr);
    pane.resetToFactory("AutoContrast");
    EXPECT_TRUE(pane.sldrAutoContrast->isBlockEnabled());
    EXPECT_TRUE(applied(pane).AutoContrast_Enabled);
    // Switching the slider off by hand shows that the record follows the control itself and not
    // the name of the loaded preset.
    pane.sldrAutoContrast->setEnabled(false);
    EXPECT_FALSE(applied(pane).AutoContrast_Enabled);
}

// Repeated preset loads set each slider up again; its changes must still
// reach the window once each, and the picker follows its slider.
TEST(CWgtPaneAdvancedImpl, ControlChangesAreReportedOnce)
{
    CWgtPaneAdvancedImpl pane(nullptr);
    pane.resetToFactory("Automatic");
    // The second load is what makes this test useful: if setting a slider up again also connected
    // it again, one change would be reported several times. The spies come afterwards, so signals
    // from the loads are not counted.
    pane.resetToFactory("Portrait");
    QSignalSpy values(&pane, &IWgtPane::sliderValueChanged);
    QSignalSpy states(&pane, &IWgtPane::sliderStateChanged);
    QSignalSpy colors(&pane, &IWgtPane::colorPickerColorChanged);
    pane.sldrSaturation->setValue(321);
    pane.sldrColorFilter->setEnabled(true);
    pane.colrPickAutoColor->setColor(QColor(10, 20, 30));
    // Stops here on a wrong count, since the next line reads the first report.
    ASSERT_EQ(values.count(), 1);
    EXPECT_EQ(values.at(0).at(0).toDouble(), 321);
    EXPECT_EQ(states.count(), 1);
    EXPECT_EQ(colors.count(), 1);

    // The pane is never shown in this test, so isVisible() would be false in either case;
    // isHidden() reports the picker's own state.
    EXPECT_FALSE(pane.colrPickAutoColor->isHidden());
    const CUserParamsPhotoshop params = applied(pane);
    // The picker's colour goes into the record as three separate channels, and the switch of the
    // colour filter slider as its own flag.
    EXPECT_EQ(params.mColor_Value_R, 10);
    EXPECT_EQ(params.mColor_Value_G, 20);
    EXPECT_EQ(params.mColor_Value_B, 30);
    EXPECT_TRUE(params.mColor_Effect_Intensity_Enabled);
    pane.sldrColorFilter->setEnabled(false);
    EXPECT_TRUE(pane.colrPickAutoColor->isHidden());
}

// Final Touch works on a finished result: only a completed run enables it.
TEST(CWgtPaneAdvancedImpl, FinalTouchNeedsACompletedRun)
{
    CWgtPaneAdvancedImpl pane(nullptr);
    QSignalSpy modes(&pane, &IWgtPane::changeMode);
    EXPECT_FALSE(pane.btnFinalTouch->isEnabled());
    pane.coreStarted();
    // A run that ends without success leaves the button disabled, just as it was before the first
    // run.
    pane.coreFinished(false);
    EXPECT_FALSE(pane.btnFinalTouch->isEnabled());
    pane.coreStarted();
    pane.coreFinished(true);
    EXPECT_TRUE(pane.btnFinalTouch->isEnabled());
    // Starting another run withdraws the button at once, although the previous run was completed.
    pane.coreStarted();
    EXPECT_FALSE(pane.btnFinalTouch->isEnabled());
    // Enables the button again for the click below: click() on a disabled button does nothing, and
    // no mode change would be sent.
    pane.coreFinished(true);

    pane.btnFinalTouch->click();
    ASSERT_EQ(modes.count(), 1);
    EXPECT_EQ(modes.at(0).at(0).value<EGUIMode>(), GUIMode_FinalTouch);
}

TEST(CWgtPaneAdvancedImpl, LogsPresetLoadsAndItsParameters)
{
    CWgtPaneAdvancedImpl pane(nullptr);
    // Created after the pane, so the lines logged during construction do not add to the counts
    // below.
    LogCapture log;
    pane.loadFactoryValues("Macro");
    EXPECT_TRUE(log.hasLine("B&W Spots"));
    EXPECT_TRUE(log.hasLine("Range:[0.50,100.00] Default:0.00"));
    // The upper bound comes first because this range runs backwards; its default of 0 is a track
    // position and stands for the displayed 255.
    EXPECT_TRUE(log.hasLine("Range:[255.00,0.00] Default:0.00"));
    EXPECT_EQ(log.count("Enabled:1"), 7);   // Macro switches on seven sliders
    // Drops the preset lines, so that the first and last lines checked below belong to the writing
    // of the parameters.
    log.clear();
    applied(pane);
    const std::vector<std::string> lines = log.trimmedLines();
    // Guards the accesses to the first, second and last line that follow.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "-> CWgtPaneAdvancedImpl::applyGUIParams");
    EXPECT_EQ(lines[1], "-> Begin Globals Listing: in CWgtPaneAdvancedImpl::applyGUIParams");
    EXPECT_EQ(lines.back(), "<- CWgtPaneAdvancedImpl::applyGUIParams finished.");
}
