/*
 * Checks that four filters react to a cancel request in the same way: Apply returns false, neither
 * plane changes, and the reason can be read from the exception stack. Each case pairs a factory
 * with the report expected from its filter, and one loop runs them all over a small gradient.
 * CGenericEx keeps the stack outside the filters, so it is cleared before each case and once more
 * at the end.
 */
#include "SemaroCore/Filters/CBilinear.h"
#include "SemaroCore/Filters/CClarity.h"
#include "SemaroCore/Filters/CMedian_Salt_Pepper.h"
#include "SemaroCore/Filters/CMoire.h"

#include "Library/Utility/CARGBPlaneProxyDirect.h"
#include "LogCapture.h"
#include "PlaneFixture.h"
#include "Utility/CGenericEx.h"
#include "params/CUserParams.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using MakeFilter = std::function<std::unique_ptr<IFilter>(CUserParams*, CARGBPlane*, CARGBPlane*)>;

// Hides the concrete filter type behind one signature so that different filters fit in one list;
// the caller owns the filter it gets.
template <class F>
MakeFilter Maker()
{
    return [](CUserParams* p, CARGBPlane* in, CARGBPlane* out) { return std::make_unique<F>(p, in, out); };
}

struct Case { const char* name; MakeFilter make; const char* taskName; const char* file; int line; };

std::vector<Case> Cases()
{
    return {
        {"CClarity", Maker<CClarity>(), "CClarity", "SemaroCore/Filters/CClarity", 67},
        {"CBilinear", Maker<CBilinear>(), "CBilinear", "SemaroCore/Filters/CBilinear", 124},
        {"CMedian_Salt_Pepper", Maker<CMedian_Salt_Pepper>(), "CMedian_Salt_Pepper",
         "SemaroCore/Filters/CMedian_Salt_Pepper", 52},
        {"CMoire", Maker<CMoire>(), "", "SemaroCore/Filters/CMoire", 52},
    };
}

CUserParams AllRunning()
{
    CUserParams p;
    // The filters are switched on so that a false from Apply comes from the cancel and not from a
    // disabled filter.
    p.ClarityFilterEnabled = p.BilinearFilteringEnabled = p.SaltPepperEnabled = p.Moire_Enabled = true;
    p.ClarityFilterValue = p.BilinearFilteringValue = p.SaltPepperValue = p.mMoire_Value = 500;
    return p;
}

TEST(NoiseTextureFilters, CancelRaisesFromTheRowAndLeavesTheImage)
{
    auto image = MakePlaneFrom(6, 6, [](int x, int y) { return RGB{40 * x, 40 * y, 250}; });
    CARGBPlaneProxyDirect proxy(*image);
    for (const Case& c : Cases()) {
        CGenericEx::clearExceptionStack();
        CUserParams p = AllRunning();
        p.mUserCanceled = true;
        CARGBPlane input(*image, "input");
        // This colour does not occur in the gradient, so a stray write to the output would show.
        auto output = MakeFlatPlane(6, 6, {1, 2, 3});
        auto filter = c.make(&p, &input, output.get());
        EXPECT_EQ(filter->mName, c.taskName);
        EXPECT_FALSE(filter->Apply()) << c.name;
        EXPECT_EQ(PlaneDifference(input, *image), "") << c.name;
        EXPECT_EQ(PlaneDifference(*output, *MakeFlatPlane(6, 6, {1, 2, 3})), "") << c.name;
        const CGenericEx* cause = CGenericEx::rootCause();
        ASSERT_NE(cause, nullptr) << c.name;
        EXPECT_EQ(cause->message(), "User canceled.") << c.name;
        EXPECT_EQ(cause->file(), c.file) << c.name;
        EXPECT_EQ(cause->line(), c.line) << c.name;
    }
    CGenericEx::clearExceptionStack();
}

} // namespace
