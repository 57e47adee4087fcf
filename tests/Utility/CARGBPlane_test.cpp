/*
 * Checks how a plane allocates, copies and dumps its three channel arrays, and how the direct
 * proxy keeps its own copy of a plane. Allocations are observed from outside, by counting log
 * lines and comparing array pointers. A LogCapture is therefore created after the planes whose own
 * allocation must not be counted.
 */
#include "LogCapture.h"
#include "PlaneFixture.h"

#include "Library/Utility/CARGBPlaneProxyDirect.h"
#include "Utility/CARGBPlane.h"
#include "Utility/CGenericEx.h"
#include "Utility/Log.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Counts the lines that begin with the text; rfind with position 0 matches at the start only, so a
// mention later in a line doesn't count.
int allocationLines(const LogCapture& log)
{
    int n = 0;
    for (const auto& l : log.lines())
        n += l.rfind("CARGBPlane allocated", 0) == 0;
    return n;
}

} // namespace

TEST(CARGBPlane, ZeroAreaPlaneHoldsNoArrays)
{
    LogCapture log(4);
    // One zero side is enough for a zero area, whatever the other side is.
    CARGBPlane plane(0, 7, "empty");
    EXPECT_FALSE(plane.mAllocated);
    EXPECT_EQ(plane.mRed, nullptr);
    EXPECT_EQ(allocationLines(log), 0);
}

TEST(CARGBPlane, AllocationLineReportsBytesAndWholeMegabytes)
{
    LogCapture log(4);
    CARGBPlane plane(2000, 1500, "big");
    // The address differs from run to run, so the expected text is built from the live plane with
    // the format macro the code base provides.
    const std::string address = "0x" + [&] {
        char buf[32];
        std::snprintf(buf, sizeof buf, SEMARO_PTR_FMT, SemaroPtr(&plane));
        return std::string(buf);
    }();
    // 2000 x 1500 pixels in three channels of one byte make 9000000 bytes. That is 8.58 times
    // 1048576, and the fraction is dropped.
    EXPECT_TRUE(log.hasLine("CARGBPlane allocated 9000000 bytes (8 MB) for this (" + address + ") image."));
    EXPECT_TRUE(log.hasLine("CARGBPlane ctor ptr=" + address + " source=big"));
}

// 100 x 200 and 200 x 100 both hold 20000 elements, so the arrays can be reused although the shape
// changes. Size, colour mode and pixels are taken over, while the name stays the target's own.
TEST(CARGBPlane, CopyWithEqualElementCountKeepsTheArrays)
{
    auto source = MakePlaneFrom(200, 100, [](int x, int y) { return RGB{x % 256, y, (x + y) % 256}; });
    source->mColorMode = 2;
    CARGBPlane target(100, 200, "target");
    uint8_t* const red = target.mRed;
    LogCapture log(4);
    target.copyFrom(*source);
    EXPECT_EQ(target.mRed, red);
    EXPECT_EQ(allocationLines(log), 0);
    EXPECT_EQ(target.mWidth, 200);
    EXPECT_EQ(target.mHeight, 100);
    EXPECT_EQ(target.mColorMode, 2);
    EXPECT_EQ(target.mName, "target");
    EXPECT_EQ(PlaneDifference(target, *source), "");
}

// Going from 4 to 9 elements needs new arrays, and one log line covers all three channels.
TEST(CARGBPlane, CopyWithOtherElementCountReallocatesOnce)
{
    auto source = MakeFlatPlane(3, 3, {1, 2, 3});
    CARGBPlane target(2, 2, "target");
    LogCapture log(4);
    target.copyFrom(*source);
    EXPECT_EQ(allocationLines(log), 1);
    EXPECT_EQ(PlaneDifference(target, *source), "");
}

TEST(CARGBPlane, CopyConstructorLogsBothPlanes)
{
    auto source = MakeFlatPlane(2, 2, {9, 9, 9});
    LogCapture log(4);
    CARGBPlane copy(*source, "copy");
    EXPECT_TRUE(log.contains("  source=copy"));
    EXPECT_EQ(PlaneDifference(copy, *source), "");
}

TEST(CARGBPlane, RawDumpIsInterleavedRowsTopToBottom)
{
    auto plane = MakePlane(3, 2, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}, {16, 17, 18}});
    QTemporaryDir dir;
    const std::string path = dir.filePath("dump.raw").toStdString();
    plane->dumpToRaw(path.c_str());
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    // 3 x 2 pixels of three bytes, so there is no room for a header or row padding. The assertion
    // also keeps the loop below within the vector.
    ASSERT_EQ(bytes.size(), 18u);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(bytes[i], i + 1);
}

TEST(CARGBPlane, RawDumpToAnUnwritablePathIsLoggedNotRaised)
{
    LogCapture log(1);
    // Constructing an exception leaves an entry even if it is caught, so a size of 0 afterwards
    // shows that none was made inside the dump.
    CGenericEx::clearExceptionStack();
    MakeFlatPlane(1, 1, {0, 0, 0})->dumpToRaw("/nonexistent-folder/x.raw");
    EXPECT_TRUE(log.hasLine("Can not open file for writing in CARGBPlane::dumpToRaw"));
    EXPECT_EQ(CGenericEx::stackSize(), 0);
}

TEST(CARGBPlaneProxyDirect, NewestProxyIsCurrentAndEachKeepsItsCopy)
{
    auto original = MakeFlatPlane(2, 1, {10, 20, 30});
    auto first = std::make_unique<CARGBPlaneProxyDirect>(*original);
    // Changed between the two proxies, so each copy can be told by its first red value.
    original->mRed[0] = 99;
    auto second = std::make_unique<CARGBPlaneProxyDirect>(*original);
    EXPECT_EQ(CARGBPlaneProxyDirect::current(), second.get());
    EXPECT_EQ(first->plane()->mRed[0], 10);
    EXPECT_EQ(second->plane()->mRed[0], 99);
    EXPECT_EQ(first->plane()->mName, "Proxy to original image");
    // The first proxy is still alive, yet current() becomes null and does not fall back to it.
    second.reset();
    // The destroyed proxy is no longer current (it would dangle).
    EXPECT_EQ(CARGBPlaneProxyDirect::current(), nullptr);
}
