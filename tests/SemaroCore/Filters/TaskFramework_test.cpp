/*
 * Exercises the base classes behind the filters, histograms and analyzers through three small
 * subclasses that invert an image, count its pixels, or fail on demand. Apply takes a filter
 * through PreApply, the parallel rows and PostApply, then copies the output into the input; a
 * refusal or an exception stops it before that copy. The tests observe this through log lines,
 * recorded rows and the exception stack. That stack, the settings, the environment and the
 * progress list outlive a single test, so they are cleared or restored around their use. The last
 * tests check the pixel arithmetic.
 */
#include "LogCapture.h"
#include "PlaneFixture.h"

#include "Library/Utility/CARGBPlaneProxyDirect.h"
#include "SemaroCore/Filters/IFilter.h"
#include "SemaroCore/Filters/PixelMath.h"
#include "SemaroCore/Filters/RowContract.h"
#include "SemaroCore/Histograms/CLocalHistogram.h"
#include "SemaroCore/SmartAnalyzers/ISmartAnalyzer.h"
#include "Utility/CBadPtrEx.h"
#include "params/CUserParams.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>

namespace {

const char kTestSrc[] = "tests/TaskFramework";

// Records the rows it visits and inverts the image.
class CInvertFilter : public IFilter
{
public:
    CInvertFilter(CUserParams* p, CARGBPlane* in, CARGBPlane* out) : IFilter(p, in, out, "CInvertFilter") {}

    bool PreApply() override { return mAccept; }
    bool ApplyRow(unsigned y) override
    {
        // Has to come before the row is recorded: with the cancel flag set it raises, and the
        // canceled row stays out of mRows. The source name and the 7 come back as file() and
        // line() of the root cause.
        BeginRow(y, kTestSrc, 7);
        {
            std::lock_guard<std::mutex> lock(mMutex);  // test bookkeeping only
            mRows.insert(y);
        }
        // Rows occupy separate index ranges, so the pixel writes need no lock even when several
        // workers are active.
        const size_t row = static_cast<size_t>(mInput->mWidth) * y;
        for (int x = 0; x < mInput->mWidth; ++x) {
            mOutput->mRed[row + x] = 255 - mInput->mRed[row + x];
            mOutput->mGreen[row + x] = 255 - mInput->mGreen[row + x];
            mOutput->mBlue[row + x] = 255 - mInput->mBlue[row + x];
        }
        return true;
    }

    // Becomes the answer of PreApply; false makes the task decline.
    bool mAccept = true;
    std::mutex mMutex;
    std::set<unsigned> mRows;
};

// Counts every pixel of every mVertStep-th row.
class CCountAll : public CLocalHistogram
{
public:
    CCountAll(CUserParams* p, CARGBPlane* in) : CLocalHistogram(p, in, "CCountAll") {}
    bool ApplyRow(unsigned y) override
    {
        BeginRow(y, kTestSrc, 9);
        // Pixels are counted without a lock in the table obtained here, whereas the totals below
        // are shared and added atomically.
        CBinTable& bins = WorkerTable();
        uint64_t sum = 0;
        const size_t row = static_cast<size_t>(mInput->mWidth) * y;
        for (int x = 0; x < mInput->mWidth; ++x) {
            const int r = mInput->mRed[row + x], g = mInput->mGreen[row + x], b = mInput->mBlue[row + x];
            const int l = PixelMath::Luma(r, g, b);
            bins.Count(l, r, g, b);
            sum += l;
        }
        // The row is summed locally first, so the shared total is touched once per row and not
        // once per pixel.
        mSumLuma.fetch_add(sum);
        // Counts rows here, not white pixels. The histogram test expects WhiteCount to equal the
        // image height, which shows that no row was lost or run twice.
        mWhiteCount.fetch_add(1);
        return true;
    }
};

class CProbeAnalyzer : public ISmartAnalyzer
{
public:
    CProbeAnalyzer(CUserParams* p, CARGBPlane* in, bool fail) : ISmartAnalyzer(p, in, "CProbeAnalyzer"), mFail(fail) {}
    void PrepareAnalysis() override {}
    void Analyze() override
    {
        if (mFail)
            throw CGenericEx("analysis failed", kTestSrc, 3);
        // A recognisable value in the settings record, proving that Analyze ran.
        mParams->Dark_Ave = 42;
    }
    bool mFail;
};

// The callback receives nothing but the percentage, so its results go to globals; the mutex is
// needed because worker threads may report at the same time.
std::vector<int> gProgress;
std::mutex gProgressMutex;
void recordProgress(int percent)
{
    std::lock_guard<std::mutex> lock(gProgressMutex);
    gProgress.push_back(percent);
}

class TaskFramework : public ::testing::Test
{
protected:
    void SetUp() override { CGenericEx::clearExceptionStack(); }
    void TearDown() override { CGenericEx::clearExceptionStack(); }
    // A new fixture object is built for each test, so a cancel flag or callback set in one test
    // does not reach the next.
    CUserParams params;
};

} // namespace

TEST_F(TaskFramework, RowRangesFollowFirstEndAndStep)
{
    struct Case { unsigned first, end, step; std::set<unsigned> rows; };
    // The row count is rounded down, so with step 3 row 9 is left out although it lies below the
    // end. For first 6 and end 2 a plain unsigned subtraction would wrap to over four billion
    // rows.
    const std::vector<Case> cases = {
        {0, 10, 3, {0, 3, 6}},        // n = (10 - 0) / 3
        {2, 8, 1, {2, 3, 4, 5, 6, 7}},
        {5, 5, 1, {}},
        {6, 2, 1, {}},                // a range that would run backwards has no rows
    };
    auto in = MakeFlatPlane(2, 10, {1, 2, 3});
    CARGBPlane out(2, 10, "out");
    for (const Case& c : cases) {
        CInvertFilter f(&params, in.get(), &out);
        f.mFirstRow = c.first;
        f.mEndRow = c.end;
        f.mVertStep = c.step;
        // Called directly, so the row range is tested without the surrounding phases and the
        // hand-over.
        EXPECT_TRUE(f.DoApplyParallel());
        EXPECT_EQ(f.mRows, c.rows) << c.first << ".." << c.end << " step " << c.step;
    }
}

TEST_F(TaskFramework, SuccessHandsTheOutputToTheInputAndLogsThePhases)
{
    auto in = MakeFlatPlane(3, 4, {10, 20, 30});
    CARGBPlane out(3, 4, "out");
    LogCapture log(4);
    CInvertFilter f(&params, in.get(), &out);
    ASSERT_TRUE(f.Apply());
    EXPECT_EQ(PixelAt(*in, 2, 3), (RGB{245, 235, 225}));
    const auto lines = log.trimmedLines();
    const std::vector<std::string> expectedStarts = {"-> PreApply", "<- Done in ", "-> Pre DoApplyParallel", "<- Done in ",
                                                     "-> Pre PostApply", "<- Done in ", "onSuccess copying from out to in",
                                                     "onSuccess finished in "};
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(lines.size(), expectedStarts.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind(expectedStarts[i], 0), 0u) << lines[i];
}

TEST_F(TaskFramework, DecliningPreApplyRunsNoRowAndHandsNothingOver)
{
    auto in = MakeFlatPlane(3, 4, {10, 20, 30});
    CARGBPlane out(3, 4, "out");
    LogCapture log(4);
    CInvertFilter f(&params, in.get(), &out);
    f.mAccept = false;
    EXPECT_FALSE(f.Apply());
    EXPECT_TRUE(f.mRows.empty());
    EXPECT_EQ(PixelAt(*in, 0, 0), (RGB{10, 20, 30}));
    EXPECT_TRUE(log.hasLine("<- Task canceled in PreApply."));
    EXPECT_FALSE(log.contains("onSuccess"));
}

TEST_F(TaskFramework, CancelRaisesAtTheNextRowAndEveryFollowingTaskFailsAtItsFirst)
{
    auto in = MakeFlatPlane(4, 50, {10, 20, 30});
    CARGBPlane out(4, 50, "out");
    params.mUserCanceled = true;
    LogCapture log(4);
    // One thread makes the outcome repeatable; with more, several rows could already be under way
    // when the cancel is noticed.
    WithThreads(1, [&] {
        // The flag is not reset between the two tasks, so the second fails as well, and the two
        // failures together leave two entries on the stack.
        for (int task = 0; task < 2; ++task) {
            CInvertFilter f(&params, in.get(), &out);
            EXPECT_FALSE(f.Apply());
            // Only the first row started; the rest were skipped.
            EXPECT_EQ(f.mRows.size(), 0u);
        }
    });
    EXPECT_EQ(PixelAt(*in, 0, 0), (RGB{10, 20, 30}));
    EXPECT_EQ(log.count("<- Unable to complete filter block."), 2);
    ASSERT_EQ(CGenericEx::stackSize(), 2);
    EXPECT_EQ(CGenericEx::rootCause()->message(), "User canceled.");
    EXPECT_EQ(CGenericEx::rootCause()->file(), kTestSrc);
    EXPECT_EQ(CGenericEx::rootCause()->line(), 7);
}

TEST_F(TaskFramework, ProgressIsThePercentageOfRowsDone)
{
    EXPECT_EQ(RowProgressPercent(0, 100), 1);
    EXPECT_EQ(RowProgressPercent(49, 100), 50);
    EXPECT_EQ(RowProgressPercent(99, 100), 100);
    // The row index counts from 0 and the result is rounded down: (0 + 1) * 100 / 3 = 33.
    EXPECT_EQ(RowProgressPercent(0, 3), 33);

    auto in = MakeFlatPlane(1, 100, {1, 1, 1});
    CARGBPlane out(1, 100, "out");
    gProgress.clear();
    params.mProgressCallback = &recordProgress;
    CInvertFilter f(&params, in.get(), &out);
    ASSERT_TRUE(f.Apply());
    // Rows may finish in any order, so the reports are sorted before positions are compared. Entry
    // 49 is then the fiftieth smallest and must be 50.
    std::sort(gProgress.begin(), gProgress.end());
    ASSERT_EQ(gProgress.size(), 100u);
    EXPECT_EQ(gProgress.front(), 1);
    EXPECT_EQ(gProgress[49], 50);
}

TEST_F(TaskFramework, FilterConstructorRejectsMissingRecordAndPlanes)
{
    auto in = MakeFlatPlane(1, 1, {1, 1, 1});
    LogCapture log(1);
    try {
        CInvertFilter f(nullptr, in.get(), in.get());
        // Reached only if the constructor did not throw, which makes a missing exception a
        // failure.
        FAIL();
    } catch (const CBadPtrEx& e) {
        EXPECT_EQ(e.message(), "The User Settings object was invalid.");
    }
    try {
        CInvertFilter f(&params, in.get(), nullptr);
        FAIL();
    } catch (const CBadPtrEx& e) {
        EXPECT_EQ(e.message(), "The filter has an invalid Output plane.");
    }
    EXPECT_TRUE(log.hasLine("The Output plane was invalid!"));
}

TEST_F(TaskFramework, DebugDumpWritesTheInputUnderTempWithACounter)
{
    QTemporaryDir dir;
    setenv("TEMP", dir.path().toUtf8().constData(), 1);
    QSettings().setValue("2000/GUI/dumpImageAfterFile", 1);
    auto in = MakeFlatPlane(640, 480, {0, 0, 0});
    CARGBPlane out(640, 480, "out");
    // The counter is static and may already have advanced, so its value is read before the run;
    // the dump file carries this number and the counter then moves on by one.
    const int first = IFilter::dumpCount();
    {
        CInvertFilter f(&params, in.get(), &out);
        // The name becomes part of the file name expected below.
        f.mName = "Sharp_Smart";
        ASSERT_TRUE(f.Apply());
    }
    // The switch and the variable are withdrawn before the file is checked, so a failed check
    // there does not leave dumping on for later tests.
    QSettings().remove("2000/GUI/dumpImageAfterFile");
    unsetenv("TEMP");
    const QString expected =
        dir.filePath(QStringLiteral("image_after_Sharp_Smart_%1_640x480.raw").arg(first));
    ASSERT_TRUE(QFileInfo::exists(expected)) << expected.toStdString();
    // Three bytes per pixel and nothing else: 921600 bytes.
    EXPECT_EQ(QFileInfo(expected).size(), 3 * 640 * 480);
    EXPECT_EQ(IFilter::dumpCount(), first + 1);
}

TEST_F(TaskFramework, OriginalPixelsComeFromTheCurrentDirectProxy)
{
    auto original = MakeFlatPlane(2, 2, {7, 8, 9});
    CARGBPlaneProxyDirect proxy(*original);
    auto in = MakeFlatPlane(2, 2, {1, 1, 1});
    CInvertFilter f(&params, in.get(), in.get());
    uint8_t r, g, b;
    // The filter's own input holds (1, 1, 1), so reading (7, 8, 9) shows that the values come from
    // the proxy, which was never handed to the filter.
    f.GetRGBFromHost(1, 1, r, g, b);
    EXPECT_EQ((RGB{r, g, b}), (RGB{7, 8, 9}));
}

TEST_F(TaskFramework, HistogramsEqualASequentialCountForEveryThreadCount)
{
    auto photo = LoadSamplePlane("coffee.png");
    CUserParams reference;
    {
        // Sequential reference count.
        for (int i = 0; i < photo->ImageSize; ++i) {
            const int r = photo->mRed[i], g = photo->mGreen[i], b = photo->mBlue[i];
            reference.pHisto_Luma[PixelMath::Luma(r, g, b)] += 1;
            reference.pHisto_Red[r] += 1;
            reference.pHisto_Green[g] += 1;
            reference.pHisto_Blue[b] += 1;
        }
    }
    for (int threads : ThreadCountsToCompare()) {
        // A fresh record per thread count keeps counts of an earlier run out of the comparison.
        CUserParams p;
        WithThreads(threads, [&] {
            CCountAll h(&p, photo.get());
            ASSERT_TRUE(h.Apply());
            EXPECT_EQ(p.WhiteCount, photo->mHeight);  // one count per row, added atomically
        });
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(p.pHisto_Luma[i], reference.pHisto_Luma[i]) << threads << " threads, bin " << i;
            ASSERT_EQ(p.pHisto_Red[i], reference.pHisto_Red[i]) << i;
            ASSERT_EQ(p.pHisto_Green[i], reference.pHisto_Green[i]) << i;
            ASSERT_EQ(p.pHisto_Blue[i], reference.pHisto_Blue[i]) << i;
        }
    }
}

TEST_F(TaskFramework, AnalyzerFailureTravelsOnWithItsContext)
{
    auto in = MakeFlatPlane(1, 1, {1, 1, 1});
    CProbeAnalyzer ok(&params, in.get(), false);
    EXPECT_TRUE(ok.Apply());
    EXPECT_EQ(params.Dark_Ave, 42);

    LogCapture log(1);
    CProbeAnalyzer failing(&params, in.get(), true);
    try {
        failing.RunAnalysis();
        FAIL();
    } catch (const CGenericEx& e) {
        // The caller sees a general message, while rootCause still gives the exception thrown
        // inside Analyze; both have to survive for the failure to be traceable.
        EXPECT_EQ(e.message(), "An error occured while running a SmartAnalyzer object.");
    }
    EXPECT_EQ(CGenericEx::rootCause()->message(), "analysis failed");
    EXPECT_TRUE(log.hasLine("An error occured while running a SmartAnalyzer object."));

    // Construction accepts a null input here, unlike the filter constructor with its planes; the
    // check comes when the analysis is run.
    CProbeAnalyzer noInput(&params, nullptr, false);
    try {
        noInput.RunAnalysis();
        FAIL();
    } catch (const CBadPtrEx& e) {
        EXPECT_EQ(e.message(), "The analyzer has an invalid Input plane.");
    }
}

TEST(PixelMath, OverflowRescaleTakesItsFactorInSingleAndProductsInDouble)
{
    struct Case { int r, g, b, er, eg, eb; };
    // The expected values fit a factor of 254 over the largest channel, with products cut to whole
    // numbers: 200 * 254 / 300 = 169.33 becomes 169. For 295 the rounded factor puts the product
    // just under 254, hence 253.
    const std::vector<Case> cases = {
        {295, 100, 50, 253, 86, 43},   // a single-precision product would give 254
        {430, 215, 107, 253, 126, 63},
        {300, 200, 200, 254, 169, 169},
        {255, 10, 0, 255, 10, 0},      // nothing above 255: unchanged
    };
    for (const Case& c : cases) {
        int r = c.r, g = c.g, b = c.b;
        PixelMath::RescaleOverflow(r, g, b);
        EXPECT_EQ((RGB{r, g, b}), (RGB{c.er, c.eg, c.eb})) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(PixelMath, LumaAndGamma)
{
    EXPECT_EQ(PixelMath::Luma(250, 245, 240), 245);
    EXPECT_EQ(PixelMath::Luma(1, 1, 0), 0);
    // 765 is 3 * 255, the largest sum three channels can reach, so a faster replacement for the
    // division would have to agree on every possible sum.
    for (int s = 0; s <= 765; ++s)
        ASSERT_EQ(PixelMath::Luma(s, 0, 0), s / 3);
    EXPECT_EQ(PixelMath::GammaOfValue(0, 2.0f), 0.0f);
    // A gamma of 0 yields 0, which avoids the undefined exponent 1 / 0.
    EXPECT_EQ(PixelMath::GammaOfValue(100, 0.0f), 0.0f);
    EXPECT_EQ(PixelMath::GammaOfValue(255, 0.55f), 255.0f);
    // The value is scaled to 0..1 and raised to 1 / gamma: 255 * (100 / 255)^(1 / 0.55) = 46.49. A
    // gamma below 1 thus darkens, and one above 1 brightens.
    EXPECT_NEAR(PixelMath::GammaOfValue(100, 0.55f), 46.49, 0.01);
    EXPECT_NEAR(PixelMath::GammaOfValue(100, 5.5f), 215.09, 0.01);
}
