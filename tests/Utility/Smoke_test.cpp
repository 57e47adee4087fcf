/*
 * Fills a small plane and reads one pixel back, to show that fixture and library build and link.
 */
#include "PlaneFixture.h"
#include <gtest/gtest.h>
TEST(Smoke, Builds) { auto p = MakeFlatPlane(2, 2, {1, 2, 3}); EXPECT_EQ(PixelAt(*p, 1, 1), (RGB{1, 2, 3})); }
