#pragma once

#include <cstdint>

class CARGBPlane;

// Access to the original image of a run. Only the direct proxy exists; it is
// read through its plane, never through getPixels.
class CARGBPlaneProxy
{
public:
    virtual ~CARGBPlaneProxy() = default;
    // Copies count pixels of row y, starting at column x, into the three arrays.
    virtual void getPixels(int x, int y, int count, uint8_t* red, uint8_t* green, uint8_t* blue) = 0;
};
