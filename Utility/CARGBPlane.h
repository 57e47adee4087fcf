#pragma once

#include <cstdint>
#include <string>

// The one in-memory image: three separate 8-bit channel arrays, row-major,
// pixel (x, y) at index mWidth * y + x, no padding and no alpha.
class CARGBPlane
{
public:
    CARGBPlane(int width, int height, const char* name);
    CARGBPlane(const CARGBPlane& source, const char* name);
    virtual ~CARGBPlane();

    CARGBPlane(const CARGBPlane&) = delete;
    CARGBPlane& operator=(const CARGBPlane&) = delete;

    // Makes this plane an exact copy of the source (the name stays).
    void copyFrom(const CARGBPlane& source);

    uint8_t getRed(int x, int y) const { return mRed[mWidth * y + x]; }
    uint8_t getGreen(int x, int y) const { return mGreen[mWidth * y + x]; }
    uint8_t getBlue(int x, int y) const { return mBlue[mWidth * y + x]; }

    // Header-less interleaved RGB, rows top to bottom. A file that cannot be
    // opened is logged, not raised.
    void dumpToRaw(const char* path) const;

    int width() const { return mWidth; }
    int height() const { return mHeight; }
    const std::string& name() const { return mName; }

    uint8_t* mRed = nullptr;
    uint8_t* mGreen = nullptr;
    uint8_t* mBlue = nullptr;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t ImageSize = 0;
    std::string mName;
    bool mAllocated = false;
    int32_t mColorMode = 0;

protected:
    // Obtains the three arrays for mWidth x mHeight (releasing first).
    void allocate();
    void release();
};
