#pragma once

// Helpers for tests of planes and tasks: build a plane from a few pixels,
// load a sample photo, run a task at a chosen thread count, compare planes.

#include "Utility/CARGBPlane.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

struct RGB
{
    int r, g, b;
    bool operator==(const RGB& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& os, const RGB& p);

// A width x height plane from row-major pixels (as many as width x height).
std::unique_ptr<CARGBPlane> MakePlane(int width, int height, const std::vector<RGB>& pixels);
// A plane whose every pixel is the given colour.
std::unique_ptr<CARGBPlane> MakeFlatPlane(int width, int height, RGB colour);
// A plane whose pixel (x, y) is f(x, y).
std::unique_ptr<CARGBPlane> MakePlaneFrom(int width, int height, const std::function<RGB(int, int)>& f);
// A photo from the project's examples folder ("coffee.png"), optionally
// scaled down so that tests stay quick.
std::unique_ptr<CARGBPlane> LoadSamplePlane(const std::string& fileName, int maxSide = 0);

RGB PixelAt(const CARGBPlane& plane, int x, int y);
// Empty when equal, else a description of the first difference.
std::string PlaneDifference(const CARGBPlane& a, const CARGBPlane& b);

// Runs f with the task scheduler limited to the given number of threads
// (0: the machine's default).
void WithThreads(int threads, const std::function<void()>& f);
// The thread counts that results must not depend on: 1, 2 and all.
std::vector<int> ThreadCountsToCompare();

// The row paths that results must not depend on: the processor's wide lanes
// (where it has them) and the plain per-pixel path.
struct RowPath
{
    const char* name;
    bool wide;
};
std::ostream& operator<<(std::ostream& os, const RowPath& path);
std::vector<RowPath> RowPathsToCompare();
// Runs f with filters prepared on the given path.
void WithRowPath(const RowPath& path, const std::function<void()>& f);
