/*
 * Checks that CAverage alters no pixel itself, yet its Apply leaves the input plane holding the
 * output plane's pixels.
 */
#include "SemaroCore/Filters/CAverage.h"

#include "PlaneFixture.h"
#include "params/CUserParams.h"

#include <gtest/gtest.h>

TEST(CAverage, ChangesNothingAndHandsTheOutputOver)
{
    auto photo = LoadSamplePlane("camera.png", 64);
    CUserParams p;
    CARGBPlane input(*photo, "input");
    CARGBPlane output(*photo, "output");
    CAverage filter(&p, &input, &output);
    EXPECT_EQ(filter.mName, "");
    EXPECT_TRUE(filter.Apply());
    EXPECT_EQ(PlaneDifference(output, *photo), "");
    EXPECT_EQ(PlaneDifference(input, *photo), "");

    // Whatever the output holds becomes the next step's input.
    auto other = MakeFlatPlane(photo->mWidth, photo->mHeight, {7, 8, 9});
    CARGBPlane next(*other, "next output");
    // Reuses input, which still holds the photo, so it can match other only if Apply carried
    // next's pixels across.
    CAverage handOver(&p, &input, &next);
    EXPECT_TRUE(handOver.Apply());
    EXPECT_EQ(PlaneDifference(input, *other), "");
}
