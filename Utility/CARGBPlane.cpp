/*
 * Owns the memory of a three-channel image: obtains, copies, frees and dumps the red, green and
 * blue arrays. Both constructors and copyFrom obtain memory through allocate, which treats the
 * arrays as one unit, so a plane ends up with all three or none. Each layer that catches a failure
 * throws an exception of its own, so a copy construction that runs out of memory leaves
 * COutOfMemoryEx, CBadPtrEx and CGenericEx on the exception stack, oldest first.
 */
#include "Utility/CARGBPlane.h"

#include "Utility/CBadPtrEx.h"
#include "Utility/COutOfMemoryEx.h"
#include "Utility/Log.h"
#include "Utility/ParallelMemory.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

namespace {
const char kSrc[] = "Utility/CARGBPlane";
}

CARGBPlane::CARGBPlane(int width, int height, const char* name)
    : mWidth(width)
    , mHeight(height)
    , ImageSize(width * height)
    , mName(name ? name : "")
{
    try {
        Log(4, "CARGBPlane ctor ptr=0x" SEMARO_PTR_FMT " source=%s", SemaroPtr(this), mName.c_str());
        if (ImageSize != 0)
            allocate();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the arrays are
        // freed here.
        release();
        throw CGenericEx("Unable to complete plane creation.", kSrc, __LINE__);
    }
}

CARGBPlane::CARGBPlane(const CARGBPlane& source, const char* name)
    : mName(name ? name : "")
{
    try {
        Log(4, "CARGBPlane ctor ptr=0x" SEMARO_PTR_FMT " inplane=0x" SEMARO_PTR_FMT "  source=%s",
            SemaroPtr(this), SemaroPtr(&source), mName.c_str());
        // The size fields still hold their zero defaults, so a source with pixels makes copyFrom
        // allocate.
        copyFrom(source);
    } catch (...) {
        release();
        throw CGenericEx("Unable to complete plane creation.", kSrc, __LINE__);
    }
}

CARGBPlane::~CARGBPlane()
{
    Log(4, "CARGBPlane dtor ptr=0x" SEMARO_PTR_FMT, SemaroPtr(this));
    release();
}

// Leaves the new arrays uninitialised; the caller has to fill them.
void CARGBPlane::allocate()
{
    if (mAllocated)
        release();
    const size_t count = static_cast<size_t>(ImageSize);
    try {
        mRed = new uint8_t[count];
        mGreen = new uint8_t[count];
        mBlue = new uint8_t[count];
        for (uint8_t* plane : {mRed, mGreen, mBlue})
            ParallelMemory::AdviseHugePages(plane, count);
    } catch (...) {
        // Pointers not yet reached are null, which delete[] accepts: a failure at mBlue frees just
        // the other two.
        release();
        throw COutOfMemoryEx("Unable to allocate Planes Memory (Direct error).", kSrc, __LINE__);
    }
    mAllocated = true;
    // 3LL widens the product to 64 bits: 6000 x 4000 gives 72000000 bytes, logged as 68 MB.
    const long long bytes = 3LL * mWidth * mHeight;
    Log(1, "CARGBPlane allocated %lld bytes (%lld MB) for this (0x" SEMARO_PTR_FMT ") image.",
        bytes, bytes / 1048576, SemaroPtr(this));
    if (!mRed || !mGreen || !mBlue) {
        release();
        throw COutOfMemoryEx("Unable to allocate plane memory (Indirect error).", kSrc, __LINE__);
    }
}

void CARGBPlane::release()
{
    delete[] mRed;
    delete[] mGreen;
    delete[] mBlue;
    mRed = mGreen = mBlue = nullptr;
    mAllocated = false;
}

void CARGBPlane::copyFrom(const CARGBPlane& source)
{
    if (&source == this)
        return;
    // Compares pixel counts, not shapes: copying 6 x 4 into 4 x 6 finds 24 on both sides and keeps
    // the arrays, so pointers to them stay valid. A different count replaces them.
    if (source.ImageSize != ImageSize) {
        mWidth = source.mWidth;
        mHeight = source.mHeight;
        ImageSize = source.ImageSize;
        try {
            if (ImageSize != 0)
                allocate();
            else
                release();
        } catch (...) {
            // Left released and empty, so nothing reads arrays that are not there.
            mWidth = mHeight = ImageSize = 0;
            throw CBadPtrEx("Unable to allocate memory to copy a plane.", kSrc, __LINE__);
        }
    } else {
        mWidth = source.mWidth;
        mHeight = source.mHeight;
    }
    if (ImageSize != 0) {
        const size_t count = static_cast<size_t>(ImageSize);
        ParallelMemory::Copy(mRed, source.mRed, count);
        ParallelMemory::Copy(mGreen, source.mGreen, count);
        ParallelMemory::Copy(mBlue, source.mBlue, count);
    }
    mColorMode = source.mColorMode;
}

void CARGBPlane::dumpToRaw(const char* path) const
{
    FILE* file = path ? std::fopen(path, "wb") : nullptr;
    if (!file) {
        Log(1, "Can not open file for writing in CARGBPlane::dumpToRaw");
        return;
    }
    // One row at a time: a byte-per-call write of a large plane is slow.
    uint8_t* row = new (std::nothrow) uint8_t[3 * static_cast<size_t>(mWidth > 0 ? mWidth : 1)];
    // The nothrow new reports failure as null, so the open file can be closed before leaving.
    if (!row) {
        std::fclose(file);
        Log(1, "Can not open file for writing in CARGBPlane::dumpToRaw");
        return;
    }
    for (int y = 0; y < mHeight; ++y) {
        // With mWidth 4, pixel (2, 1) is read at 4 + 2 = 6 and lands in row[6] to row[8].
        const size_t base = static_cast<size_t>(mWidth) * y;
        for (int x = 0; x < mWidth; ++x) {
            row[3 * x] = mRed[base + x];
            row[3 * x + 1] = mGreen[base + x];
            row[3 * x + 2] = mBlue[base + x];
        }
        std::fwrite(row, 1, 3 * static_cast<size_t>(mWidth), file);
    }
    delete[] row;
    std::fclose(file);
}
