/*
 * Checks the parameter classes by their visible effects: field values, a histogram text file,
 * captured log lines and recorded message boxes. The first tests drive reset, dump and listing on
 * the plain record. The others build the derived class with a mode number, and its constructor
 * then sets the preset fields and describes a single slider: pointers into the object, a range and
 * a pair of conversion functions. Recorders have to exist before the object they watch, since a
 * warning can come from that constructor.
 */
#include "DebugMbox.h"
#include "LogCapture.h"
#include "MessageBoxRecorder.h"

#include "params/CUserParamsPhotoshop.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// A spot check, not a full comparison: two fields are measured against a newly built object and
// the rest against fixed values. It takes the base by reference, so derived objects can be passed
// as they are.
bool isReset(const CUserParams& p)
{
    const CUserParams fresh;
    return p.SemaroLevelValue == fresh.SemaroLevelValue && p.SaturationEnabled == fresh.SaturationEnabled &&
           p.Normal_Picture && p.Soft_Semaro && !p.Bicromic && p.pHisto_Luma[17] == 0;
}

} // namespace

TEST(CUserParams, ResetRestoresEverythingButOpaco)
{
    CUserParams p;
    // This flag is set to show that it survives. The fields after it get values other than those
    // expected after reset, so a reset that skips one is noticed.
    p.m_Opaco = true;
    p.Normal_Picture = false;
    p.Soft_Semaro = false;
    p.SemaroLevelValue = 700;
    p.mUserCanceled = true;
    p.pHisto_Blue[200] = 5;
    p.m_OriginalLuma = 80;
    p.reset();
    EXPECT_TRUE(p.m_Opaco);
    EXPECT_TRUE(p.Normal_Picture);
    EXPECT_TRUE(p.Soft_Semaro);
    EXPECT_EQ(p.SemaroLevelValue, 0.0f);
    EXPECT_FALSE(p.mUserCanceled);
    EXPECT_EQ(p.pHisto_Blue[200], 0.0);
    EXPECT_EQ(p.m_OriginalLuma, 0.0f);
}

TEST(CUserParams, FreshHistogramDumpIsHeaderAndZeros)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("histo.txt").toStdString();
    CUserParams p;
    p.pHisto_Luma[3] = 1234567.0;  // the stream's default form: six significant digits
    p.dumpHistograms(path.c_str());
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "Red\tGreen\tBlue\tLuma");
    // Counts data rows and serves as the bin number too; the header has been read already, so 256
    // rows means one per bin.
    int rows = 0;
    while (std::getline(in, line)) {
        EXPECT_EQ(line, rows == 3 ? "0\t0\t0\t1.23457e+06" : "0\t0\t0\t0") << "bin " << rows;
        ++rows;
    }
    EXPECT_EQ(rows, 256);
}

TEST(CUserParams, DumpToAnUnwritablePathDoesNothing)
{
    const std::string folder = "/nonexistent-folder";
    const std::string path = folder + "/h.txt";
    CUserParams().dumpHistograms(path.c_str());
    // Neither the file nor its folder is made.
    EXPECT_NE(::access(folder.c_str(), F_OK), 0);
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

TEST(CUserParams, ListingHasTheExactLabelsInOrder)
{
    LogCapture log(4);
    CUserParams p;
    p.mColor_Effect_Intensity_Enabled = true;
    p.SemaroLevelValue = 1.5f;
    p.listGlobals("tag");
    const auto lines = log.trimmedLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "-> Begin Globals Listing: tag");
    EXPECT_EQ(lines[1], "-> Begin Slider Param Listing: tag");
    EXPECT_EQ(lines[2], "Temperature_Value: 0.000000");
    EXPECT_EQ(lines.back(), "<- End Globals Listing.");
    EXPECT_TRUE(log.hasLine("mColor_Effect_Intensity_Enabled;: 1"));
    EXPECT_TRUE(log.hasLine("SemaroLevelValue: 1.500000"));
    EXPECT_TRUE(log.hasLine("mLight_Touch_B_Enabled: 0"));
    EXPECT_TRUE(log.hasLine("<- End Slider Param Listing"));
    EXPECT_FALSE(log.contains("SaturationValue"));
    // The slider listing sits one level deeper than the globals.
    EXPECT_EQ(log.lines()[2], "\t\tTemperature_Value: 0.000000");
}

TEST(CUserParamsPhotoshop, BatchModeWarnsOnlyUnderTheDebugSwitch)
{
    for (bool debug : {false, true}) {
        DebugMbox env(debug);
        // Both helpers come before the parameters because the constructor itself raises the
        // warning.
        MessageBoxRecorder boxes;
        CUserParamsPhotoshop p(GUIMode_Batch);
        EXPECT_TRUE(isReset(p));
        ASSERT_EQ(boxes.boxes.size(), debug ? 1u : 0u);
        if (debug) {
            EXPECT_EQ(boxes.boxes[0].title, "Error");
            EXPECT_EQ(boxes.boxes[0].text, "unknown mode in CUserParams");
            EXPECT_EQ(boxes.boxes[0].icon, EMsgIcon::Warning);
        }
    }
}

TEST(CUserParamsPhotoshop, ModeNames)
{
    DebugMbox env(true);
    MessageBoxRecorder boxes;
    EXPECT_EQ(CUserParamsPhotoshop::getModeAsString(29), "Auto Color");
    EXPECT_EQ(CUserParamsPhotoshop::getModeAsString(4), "Auto Color");
    EXPECT_EQ(CUserParamsPhotoshop::getModeAsString(25), "B&W Spots Removal");
    // Taken before the unknown number is asked for, so the single box further down can be put down
    // to 16 alone.
    EXPECT_EQ(boxes.boxes.size(), 0u);
    EXPECT_EQ(CUserParamsPhotoshop::getModeAsString(16), "");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Debug Warning");
    EXPECT_EQ(boxes.boxes[0].text, "Unknown mode in getModeAsString 16");
}

TEST(CUserParamsPhotoshop, PresetsDeriveFromTheirBaseModes)
{
    const CUserParamsPhotoshop automatic(GUIMode_Automatic), pro(GUIMode_AutomaticPro);
    EXPECT_EQ(automatic.SemaroLevelValue, 500);
    EXPECT_TRUE(automatic.mFade_Enabled);
    EXPECT_FALSE(automatic.DigitalFlashEnabled);
    EXPECT_EQ(pro.SemaroLevel2Value, 740);
    EXPECT_EQ(pro.mDigital_Flash_Value, 600);
    EXPECT_EQ(pro.SaturationValue, 800);
    EXPECT_EQ(pro.BilinearFilteringValue, 250);

    const CUserParamsPhotoshop portraitPro(GUIMode_PortraitPro), landscapePro(GUIMode_LandscapePro);
    EXPECT_EQ(portraitPro.PerceptualLight, 600);
    EXPECT_TRUE(portraitPro.Moire_Enabled);
    EXPECT_EQ(landscapePro.SemaroLevel3Value, 100);
    EXPECT_EQ(landscapePro.Contrast2Value, 100);
    EXPECT_TRUE(isReset(CUserParamsPhotoshop(GUIMode_Advanced)));
}

TEST(CUserParamsPhotoshop, SingleFilterModesDescribeTheirSlider)
{
    const CUserParamsPhotoshop temp(GUIMode_Temperature);
    EXPECT_TRUE(temp.Temperature_Enabled);
    ASSERT_EQ(temp.mSingleValue, &temp.Temperature_Value);
    EXPECT_EQ(temp.mSingleLabel, "Temperature");
    EXPECT_EQ(temp.mSingleKind, 11);
    EXPECT_EQ(temp.mSingleMin, 2000);
    EXPECT_EQ(temp.mSingleMax, 10000);
    // The slider runs from 0 to 1000 over the displayed range: 2000 + 375 / 1000 * (10000 - 2000)
    // = 5000.
    EXPECT_DOUBLE_EQ(temp.mSingleToDisplay(375), 5000);

    const CUserParamsPhotoshop filter(GUIMode_ColorFilter);
    EXPECT_EQ(filter.mColor_Value_G, 255);
    EXPECT_EQ(filter.mSingleValue, &filter.mColor_Effect_Intensity_Value);
}

TEST(CUserParamsPhotoshop, DisplayConversionsAndTheirBoundaries)
{
    const CUserParamsPhotoshop brightness(GUIMode_SmartBrightness), gamma(GUIMode_SmartGamma);
    EXPECT_EQ(*brightness.mSingleValue, 500);
    EXPECT_EQ(brightness.mSingleToDisplay(500), 0);
    EXPECT_EQ(brightness.mSingleToDisplay(0), -255);
    EXPECT_DOUBLE_EQ(brightness.mSingleToDisplay(1000), 255);
    // Equal slider steps multiply the result: 0, 500 and 1000 give 0.1, 1 and 10, which fits 10 to
    // the power (v - 500) / 500.
    EXPECT_EQ(gamma.mSingleToDisplay(500), 1.0);
    EXPECT_DOUBLE_EQ(gamma.mSingleToDisplay(1000), 10.0);
    EXPECT_DOUBLE_EQ(gamma.mSingleToDisplay(0), 0.1);

    // Every mode's inverse undoes its conversion over the slider range.
    for (int mode = 17; mode <= 30; ++mode) {
        const CUserParamsPhotoshop p(mode);
        // Besides both ends, the values crowd around 500, where a conversion made of two halves
        // would change from one to the other.
        for (double v : {0.0, 1.0, 250.0, 499.0, 500.0, 501.0, 999.0, 1000.0})
            EXPECT_NEAR(p.mSingleFromDisplay(p.mSingleToDisplay(v)), v, 1e-9) << "mode " << mode << " v " << v;
        EXPECT_NEAR(p.mSingleToDisplay(0), p.mSingleMin, 1e-6) << mode;  // the range is single precision
        // Wider than at the lower end because single precision numbers near 10000 lie about 0.001
        // apart.
        EXPECT_NEAR(p.mSingleToDisplay(1000), p.mSingleMax, 1e-3) << mode;
    }
}

TEST(CUserParamsPhotoshop, CopyPointsAtItsOwnSliderField)
{
    CUserParamsPhotoshop copy;
    {
        // The source dies at the end of this block. A pointer copied as it stood would then refer
        // to a dead object, so the copy must aim its pointers at its own fields while keeping the
        // value 640.
        CUserParamsPhotoshop source(GUIMode_Saturation);
        *source.mSingleValue = 640;
        copy = source;
    }
    ASSERT_EQ(copy.mSingleValue, &copy.SaturationValue);
    EXPECT_EQ(copy.mSingleEnabled, &copy.SaturationEnabled);
    EXPECT_EQ(*copy.mSingleValue, 640);
    // Copy construction is a separate path from the assignment above and has to redirect the
    // pointers as well.
    const CUserParamsPhotoshop constructed(copy);
    EXPECT_EQ(constructed.mSingleValue, &constructed.SaturationValue);
    EXPECT_EQ(constructed.mSingleEnabled, &constructed.SaturationEnabled);
}
