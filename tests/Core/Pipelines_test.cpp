/*
 * Runs the complete enhancement and final touch pipelines on sample photos and compares whole
 * output planes, step reports and log lines. CRun holds the planes and the proxy as long as its
 * runs last, sets the parameters, answers each step report with a release or a cancel, and then
 * keeps the outcome for the test to inspect. The enhancement tests build a new core for each run,
 * while the final touch test uses one core several times, because its kept starting image is what
 * is being tested. Tests that may leave entries on the shared exception stack clear it at their
 * end.
 */
#include "LogCapture.h"
#include "PlaneFixture.h"

#include "Core/CThreadedCore_FinalTouch.h"
#include "Core/CThreadedCore_Semaro.h"
#include "Library/Utility/CARGBPlaneProxyDirect.h"
#include "Utility/CGenericEx.h"

#include <QString>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct SReport
{
    int step, total;
    std::string name;
};

// A run as the processing window makes it: planes, the original behind the
// proxy, the receiver that releases the driver at every step.
class CRun
{
public:
    explicit CRun(const CARGBPlane& image)
        : mInput(std::make_unique<CARGBPlane>(image, "input"))
        , mOutput(std::make_unique<CARGBPlane>(image, "output"))
        , mProxy(std::make_unique<CARGBPlaneProxyDirect>(image))
    {
    }

    // For pipelines that need no state between runs: the core lives only for this call, on planes
    // that stay in the CRun.
    template <class Core> void run(const CUserParamsPhotoshop& params, const std::string& cancelAtStep = "")
    {
        Core core(mInput.get(), mOutput.get());
        runOn(core, params, cancelAtStep);
    }

    void runOn(CThreadedCore& core, const CUserParamsPhotoshop& params, const std::string& cancelAtStep = "")
    {
        // The slot has no context object and so runs directly in the emitting thread, answering
        // before the driver waits. The connection is kept so that it can be removed: on a core
        // that is used again, an old receiver would release each step a second time.
        const QMetaObject::Connection receiver =
            QObject::connect(&core, &CThreadedCore::stepDone, [&](int s, int t, const QString& n) {
            reports.push_back({s, t, n.toStdString()});
            // Cancelling takes the place of the release for this step, so cancel() itself must let
            // the driver go on.
            if (n.toStdString() == cancelAtStep)
                core.cancel();
            else
                core.stepSemaphore().release();
        });
        core.setParams(params);
        core.run();
        // The receiver refers to this call's arguments.
        QObject::disconnect(receiver);
        done = core.lastProcessingDone();
        // The parameters as the driver left them, including values that it set during the run.
        record = core.params();
    }

    const CARGBPlane& output() const { return *mOutput; }
    CARGBPlane& input() { return *mInput; }

    // Added to by every run and never cleared, so after several runs on one CRun it holds the
    // reports of all of them.
    std::vector<SReport> reports;
    bool done = false;
    CUserParamsPhotoshop record;

private:
    std::unique_ptr<CARGBPlane> mInput, mOutput;
    std::unique_ptr<CARGBPlaneProxyDirect> mProxy;
};

const std::vector<int> kFactoryModes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

} // namespace

TEST(EnhancementPipeline, EveryFactoryModeGivesTheSameBitsForEveryThreadCountAndRun)
{
    for (const char* photo : {"astronaut.png", "coffee.png", "chelsea.png", "rocket.jpg", "camera.png"}) {
        const auto image = LoadSamplePlane(photo, 128);
        for (int mode : kFactoryModes) {
            std::unique_ptr<CARGBPlane> first;
            // The single-thread case runs twice, which tests one run against the next; the other
            // counts run once. The first output of a mode, whatever its thread count, is the
            // reference for the later ones.
            for (int threads : ThreadCountsToCompare())
                for (int repeat = 0; repeat < (threads == 1 ? 2 : 1); ++repeat) {
                    CRun run(*image);
                    WithThreads(threads, [&] { run.run<CThreadedCore_Semaro>(CUserParamsPhotoshop(mode)); });
                    ASSERT_TRUE(run.done) << photo << " mode " << mode;
                    if (!first) {
                        first = std::make_unique<CARGBPlane>(run.output(), "first");
                        // Without this check, a pipeline that did nothing would pass all the
                        // comparisons that follow.
                        EXPECT_NE(PlaneDifference(*first, *image), "") << photo << " mode " << mode << " changed nothing";
                    } else {
                        ASSERT_EQ(PlaneDifference(run.output(), *first), "")
                            << photo << " mode " << mode << ", " << threads << " threads";
                    }
                }
            // The rows' plain path gives the bits of the wide one.
            CRun plain(*image);
            WithRowPath({"plain", false}, [&] { plain.run<CThreadedCore_Semaro>(CUserParamsPhotoshop(mode)); });
            ASSERT_TRUE(plain.done) << photo << " mode " << mode;
            ASSERT_EQ(PlaneDifference(plain.output(), *first), "") << photo << " mode " << mode << ", plain path";
        }
    }
    CGenericEx::clearExceptionStack();
}

TEST(EnhancementPipeline, TheSaturationModeAtItsNeutralValueChangesNoPhoto)
{
    for (const char* photo : {"astronaut.png", "coffee.png", "chelsea.png", "rocket.jpg", "camera.png"}) {
        const auto image = LoadSamplePlane(photo);
        const CUserParamsPhotoshop params(GUIMode_Saturation);
        // The test rests on 500 being the preset value of this mode, so that is checked first.
        ASSERT_EQ(params.SaturationValue, 500);
        CRun run(*image);
        LogCapture log(4);
        run.run<CThreadedCore_Semaro>(params);
        ASSERT_TRUE(run.done) << photo;
        // Proves that the saturation filter did take up its work; an unchanged photo alone could
        // also mean that it was skipped.
        EXPECT_TRUE(log.hasLine("CSaturation Condition matched.")) << photo;
        EXPECT_EQ(PlaneDifference(run.output(), *image), "") << photo;
    }
    CGenericEx::clearExceptionStack();
}

TEST(EnhancementPipeline, WithEveryFlagClearNothingChangesButEveryStepIsReported)
{
    const auto image = LoadSamplePlane("coffee.png", 120);
    CRun run(*image);
    LogCapture log(4);
    run.run<CThreadedCore_Semaro>(CUserParamsPhotoshop());
    ASSERT_TRUE(run.done);
    EXPECT_EQ(PlaneDifference(run.output(), *image), "");

    // 37 reports: 35 pipeline steps between the driver's own first and last. Repeated names are
    // separate steps, so the order matters as well as the set.
    const std::vector<std::string> names = {
        "Duplicating Input Plane", "Sharp_Smart", "Histogram (00)", "Histogram (0)", "Auto_Gamma", "Histogram (0)",
        "Semaro (Iteration Phase I)", "Semaro (Iteration Phase II)", "Histo_I", "Auto_Contrast_I", "Super_SEM_II",
        "Smart Blur", "Auto_Color", "Clarity", "NEW Auto_Contrast", "Saturation", "Noise", "Gamma", "Contrast",
        "Moire", "Temperature", "Color", "Dark_Level", "Middle_Level", "Light_Level",
        " Contrast_Brightness_Perceptual", "Histogram XI", "cAuto_Contrast_TEST", "Histogram III",
        "Gamma_Perceptual", "Level_Dark_Perceptual", "Level_Middle_Perceptual", "Level_Light_Perceptual",
        "Histogram XI", "cAuto_Contrast_TEST II", "Auto_Gamma", "All Done"};
    // Must stop the test on a mismatch, since the loops below index the reports by the length of
    // the names.
    ASSERT_EQ(run.reports.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(run.reports[i].name, names[i]) << i;
    // The pipeline's steps count from 0 past their stated total of 34.
    for (size_t i = 1; i + 1 < names.size(); ++i) {
        // Report 0 is the duplication, so the pipeline's step number is one behind the index:
        // report 1 is step 0 and report 35 is step 34.
        EXPECT_EQ(run.reports[i].step, static_cast<int>(i - 1));
        EXPECT_EQ(run.reports[i].total, 34);
    }
    EXPECT_EQ(run.reports.back().step, 1);
    EXPECT_EQ(run.reports.back().total, 1);
    EXPECT_TRUE(run.record.Dark_middle);
    EXPECT_FALSE(log.contains("CDigital_Flash_Perceptual"));
    EXPECT_TRUE(log.hasLine("AUTOCONTRAST MODE DETECTED 0"));
    EXPECT_TRUE(log.hasLine("  Starting processing: Totalsteps:34"));
}

TEST(EnhancementPipeline, OptionalStepsFollowTheirSwitches)
{
    const auto image = LoadSamplePlane("coffee.png", 120);
    CUserParamsPhotoshop params;
    params.SaltPepperEnabled = true;
    params.SaltPepperValue = 500;
    params.DigitalFlashEnabled = true;
    params.mDigital_Flash_Value = 700;
    CRun run(*image);
    LogCapture log(4);
    run.run<CThreadedCore_Semaro>(params);
    ASSERT_TRUE(run.done);
    // One more than the 37 with all flags clear. The spot filter adds a report of its own, while
    // the digital flash adds none and shows only in the log.
    EXPECT_EQ(run.reports.size(), 38u);
    // Right after "Noise" at index 16, which moves "Gamma" and all later steps back by one.
    EXPECT_EQ(run.reports[17].name, "Black & White spot");
    // The last pipeline step, just before "All Done" at index 37.
    EXPECT_EQ(run.reports[36].step, 35);
    EXPECT_TRUE(log.contains("CDigital_Flash_Perceptual"));
}

TEST(EnhancementPipeline, CancelMakesTheFiltersFailWhileTheAnalyzersStillRun)
{
    const auto image = LoadSamplePlane("coffee.png", 120);
    CRun run(*image);
    LogCapture log(4);
    run.run<CThreadedCore_Semaro>(CUserParamsPhotoshop(GUIMode_Automatic), "Semaro (Iteration Phase I)");
    // A cancelled run still ends with "All Done" and not with "Failed", as the driver walks
    // through its remaining steps.
    EXPECT_EQ(run.reports.back().name, "All Done");
    // Every task from the cancelled step on fails at its first row.
    EXPECT_GE(log.count("<- Unable to complete filter block."), 10);
    EXPECT_EQ(log.count("Applying CLevel_Dark_Left_Perceptual filter from plane at 0x"), 0);
    CGenericEx::clearExceptionStack();
}

TEST(FinalTouchPipeline, RunsFromTheStartingImageEveryTime)
{
    const auto image = LoadSamplePlane("astronaut.png", 120);
    CRun run(*image);
    // Built once, while the input still holds the photo, because the core takes its starting image
    // at construction. It is declared after the CRun and so is destroyed before the planes it
    // points to.
    CThreadedCore_FinalTouch core(&run.input(), const_cast<CARGBPlane*>(&run.output()));

    // All touch sliders off: the starting image comes back.
    run.runOn(core, CUserParamsPhotoshop(GUIMode_FinalTouch));
    ASSERT_TRUE(run.done);
    EXPECT_EQ(PlaneDifference(run.output(), *image), "");
    EXPECT_TRUE(run.record.Final_Touch_Mode_Enabled);

    CUserParamsPhotoshop touch(GUIMode_FinalTouch);
    touch.mContrast_Touch_Enabled = true;
    touch.mContrast_Touch_Value = 700;
    touch.mPerceptual_Touch_Light_RGB_Enabled = true;
    touch.mPerceptual_Touch_Light_Value_RGB = 300;
    touch.mPerceptual_Touch_Dark_RGB_Enabled = true;
    touch.mPerceptual_Touch_Dark_Value_RGB = 200;
    run.runOn(core, touch);
    // A copy, since the next run writes into the same output plane.
    const CARGBPlane first(run.output(), "first");
    EXPECT_NE(PlaneDifference(first, *image), "");
    run.runOn(core, touch);
    EXPECT_EQ(PlaneDifference(run.output(), first), "");  // runs do not accumulate
    // Three runs later the kept image still equals the photo, which is what lets each run start
    // afresh.
    EXPECT_EQ(PlaneDifference(core.original(), *image), "");
}
