#include "params/CModeCatalog.h"
#include "params/CPaneControls.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// Every number the user interface gives a name has one row, and the names
// the records give are the rows' (two modes share "Auto Color": the
// one-click tool and the single filter).
TEST(CModeCatalog, EveryNamedModeHasOneRow)
{
    std::multiset<std::string> names;
    int previous = -1;
    for (const CModeCatalog::Mode& m : CModeCatalog::All()) {
        EXPECT_GT(m.number, previous);
        previous = m.number;
        EXPECT_EQ(CUserParamsPhotoshop::getModeAsString(m.number), m.name);
        EXPECT_EQ(CModeCatalog::ByNumber(m.number), &m);
        names.insert(m.name);
    }
    EXPECT_EQ(names.count("Auto Color"), 2u);
    EXPECT_EQ(CModeCatalog::ByNumber(16), nullptr);
    EXPECT_EQ(CModeCatalog::ByNumber(31), nullptr);
    EXPECT_EQ(CModeCatalog::ByNumber(GUIMode_Adjustments + 1), nullptr);
}

// The kinds decide what a run needs: a one-click mode has its factory
// preset and runs in the Advanced pane, a single filter its slider, and a
// mode that needs the window says why the command line cannot run it.
TEST(CModeCatalog, KindsMatchWhatARunNeeds)
{
    using K = CModeCatalog::EKind;
    for (const CModeCatalog::Mode& m : CModeCatalog::All()) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(!m.factoryPreset.empty(), m.kind == K::OneClick);
        if (m.kind == K::OneClick) {
            EXPECT_EQ(CModeCatalog::ByFactoryPreset(m.factoryPreset), &m);
            EXPECT_EQ(m.pane, CModeCatalog::EPane::Advanced);
            EXPECT_FALSE(m.presetIcon.empty());
        }
        EXPECT_EQ(m.kind == K::SingleFilter, CUserParamsPhotoshop(m.number).mSingleValue != nullptr);
        EXPECT_EQ(m.runnable, m.kind != K::WindowOnly);
        EXPECT_EQ(m.whyNot.empty(), m.runnable);
        // Whatever opens a window of its own has its page in the manual.
        if (m.kind == K::SingleFilter || m.kind == K::Pane || m.number == GUIMode_FinalTouch)
            EXPECT_FALSE(m.helpPage.empty());
    }
    for (const EGUIMode mode : {GUIMode_Custom, GUIMode_Batch, GUIMode_FinalTouch})
        EXPECT_EQ(CModeCatalog::ByNumber(mode)->kind, K::WindowOnly) << mode;
}

// The filter menu: the single filters but Add Illumination (a button of its
// own), and Smart Levels after Smart Gamma, in five groups.
TEST(CModeCatalog, FilterMenuInItsGroups)
{
    const std::vector<int> expected = {GUIMode_SmartSharpness, GUIMode_SmartBlur,       GUIMode_AddDigitalFlash,
                                       GUIMode_Saturation,     GUIMode_SmartContrast,   GUIMode_SmartBrightness,
                                       GUIMode_SmartGamma,     GUIMode_SmartLevels,     GUIMode_BWSpotsRemoval,
                                       GUIMode_NoiseReduction, GUIMode_MoireReduction,  GUIMode_Temperature,
                                       GUIMode_SingleAutoColor, GUIMode_ColorFilter};
    std::vector<int> listed;
    std::set<int> groups;
    for (const CModeCatalog::Mode* m : CModeCatalog::MenuEntries()) {
        listed.push_back(m->number);
        groups.insert(m->menuGroup);
        EXPECT_FALSE(m->icon.empty()) << m->name;
    }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(groups.size(), 5u);
}

// Names resolve factory presets first ("Auto Color" is the one-click
// tool), in any case and spacing; numbers resolve only to modes.
TEST(CModeCatalog, FindPrefersFactoryPresets)
{
    const std::pair<const char*, int> cases[] = {
        {"Auto Color", GUIMode_AutoColor}, {"autocolor", GUIMode_AutoColor},   {"29", GUIMode_SingleAutoColor},
        {"smart levels", GUIMode_SmartLevels}, {"LandscapePro", GUIMode_LandscapePro}, {"Final Touch", GUIMode_FinalTouch},
    };
    for (const auto& [text, mode] : cases) {
        const CModeCatalog::Mode* m = CModeCatalog::Find(text);
        ASSERT_NE(m, nullptr) << text;
        EXPECT_EQ(m->number, mode) << text;
    }
    for (const char* text : {"16", "", "Nothing", "0033x", "1234"})
        EXPECT_EQ(CModeCatalog::Find(text), nullptr) << text;
}

// The windows of several controls run their starting controls: Adjustments
// and Smart Levels their three sliders switched on, Advanced the Automatic
// preset; the modes that need the window are refused by name.
TEST(CModeCatalog, MakeParamsRunsWhatTheWindowRunsAsItOpens)
{
    CUserParamsPhotoshop p;
    ASSERT_EQ(CModeCatalog::MakeParams("Adjustments", nullptr, p), "");
    EXPECT_TRUE(p.SaturationEnabled && p.PerceptualLightEnabled && p.PerceptualDarkEnabled);
    EXPECT_EQ(p.SaturationValue, 500);
    EXPECT_EQ(p.PerceptualLight, 255);
    ASSERT_EQ(CModeCatalog::MakeParams("Smart Levels", nullptr, p), "");
    EXPECT_TRUE(p.PerceptualLightEnabled && p.PerceptualMiddleEnabled && p.PerceptualDarkEnabled);
    ASSERT_EQ(CModeCatalog::MakeParams("Advanced", nullptr, p), "");
    const CUserParamsPhotoshop automatic(GUIMode_Automatic);
    for (const SPaneSlider& s : CPaneControls::Sliders(GUIMode_Advanced)) {
        if (s.value)
            EXPECT_EQ(p.*s.value, automatic.*s.value) << s.objectName;
        EXPECT_EQ(p.*s.flag, automatic.*s.flag) << s.objectName;
    }
    for (const char* mode : {"Custom", "Batch", "Final Touch"}) {
        const std::string error = CModeCatalog::MakeParams(mode, nullptr, p);
        EXPECT_NE(error.find(std::string("'") + mode + "'"), std::string::npos) << error;
    }
}
