/*
 * Runs six contrast and colour filters through one table, each with its own switches on and the
 * user's cancel already set. Apply has to return false, leave both planes alone and put a "User
 * canceled." error that names the filter's source on the CGenericEx stack. A filter that merely
 * declines returns false too, so it is the root cause that tells the two apart.
 */
#include "SemaroCore/Filters/Auto_Contrast.h"
#include "SemaroCore/Filters/CAuto_Color.h"
#include "SemaroCore/Filters/CAuto_Contrast_TEST.h"
#include "SemaroCore/Filters/CAuto_Contrast_TEST_II.h"
#include "SemaroCore/Filters/CTemperature.h"
#include "SemaroCore/Filters/Saturation.h"

#include "PlaneFixture.h"
#include "Utility/CGenericEx.h"
#include "params/CUserParams.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using MakeFilter = std::function<std::unique_ptr<IFilter>(CUserParams*, CARGBPlane*, CARGBPlane*)>;

template <class F>
MakeFilter Maker()
{
    // Turns a filter type into a run-time factory, so that the table can hold different classes
    // behind IFilter.
    return [](CUserParams* p, CARGBPlane* in, CARGBPlane* out) { return std::make_unique<F>(p, in, out); };
}

TEST(ContrastAndColourFilters, CancelRaisesFromTheRowAndLeavesTheImage)
{
    struct Case { const char* name; MakeFilter make; std::function<void(CUserParams&)> run; };
    const std::vector<Case> cases = {
        {"Auto_Contrast", Maker<Auto_Contrast>(), [](CUserParams& p) { p.AutoContrast_Enabled = true; }},
        {"CAuto_Contrast_TEST", Maker<CAuto_Contrast_TEST>(), [](CUserParams& p) { p.AutoContrast_Enabled = true; }},
        {"CAuto_Contrast_TEST_II", Maker<CAuto_Contrast_TEST_II>(),
         [](CUserParams& p) { p.mAuto_Color_Enabled = true; }},
        {"CAuto_Color", Maker<CAuto_Color>(),
         [](CUserParams& p) { p.mAuto_Color_Enabled = true; p.mAuto_Color_Value = 800; }},
        {"CTemperature", Maker<CTemperature>(),
         [](CUserParams& p) { p.Temperature_Enabled = true; p.Temperature_Value = 800; }},
        {"Saturation", Maker<Saturation>(),
         [](CUserParams& p) { p.SaturationEnabled = true; p.SaturationValue = 800; }},
    };
    auto image = MakePlaneFrom(6, 6, [](int x, int y) { return RGB{40 * x, 40 * y, 250}; });
    for (const Case& c : cases) {
        // The stack outlives a single filter, so it is emptied before each case; otherwise
        // rootCause could return the error of the previous one.
        CGenericEx::clearExceptionStack();
        CUserParams p;
        c.run(p);
        p.mUserCanceled = true;
        CARGBPlane input(*image, "input");
        auto output = MakeFlatPlane(6, 6, {1, 2, 3});
        auto filter = c.make(&p, &input, output.get());
        EXPECT_EQ(filter->mName, c.name);
        EXPECT_FALSE(filter->Apply()) << c.name;
        EXPECT_EQ(PlaneDifference(input, *image), "") << c.name;
        EXPECT_EQ(PlaneDifference(*output, *MakeFlatPlane(6, 6, {1, 2, 3})), "") << c.name;
        const CGenericEx* cause = CGenericEx::rootCause();
        ASSERT_NE(cause, nullptr) << c.name;
        EXPECT_EQ(cause->message(), "User canceled.") << c.name;
        // The recorded file is the path without an extension, which lets the one name in the table
        // serve for both mName and the file.
        EXPECT_EQ(cause->file(), std::string("SemaroCore/Filters/") + c.name) << c.name;
    }
    CGenericEx::clearExceptionStack();
}

} // namespace
