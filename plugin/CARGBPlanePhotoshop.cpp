/*
 * Moves pixels between the host's filter record and the 8-bit red, green and blue planes. Both
 * directions work one plane at a time: the plane numbers and rectangles go into the record,
 * advance calls the host, and only then are the data pointer and row step read. Copying back
 * relies on the size the plane already has, which filling sets. 16-bit samples are converted on
 * the way in and out, and a failed exchange throws after its code has been stored for the caller.
 */
#include "plugin/CARGBPlanePhotoshop.h"

#include "Utility/CGenericEx.h"
#include "Utility/Log.h"
#include "host/FilterInterface.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char kSrc[] = "plugin/CARGBPlanePhotoshop";

const FilterRect kEmptyRect = {0, 0, 0, 0};

// Right and bottom lie just outside the rectangle: left 10 and right 110 give 100 columns. A
// rectangle turned inside out gives a negative number.
int widthOf(const FilterRecord* r) { return r->filterRect.right - r->filterRect.left; }
int heightOf(const FilterRecord* r) { return r->filterRect.bottom - r->filterRect.top; }

// A host without the callback counts as failing with paramErr. The code is stored before the
// caller can throw, so it outlives the exception.
FilterError advance(FilterRecord* record, int16_t* result)
{
    const FilterError code = record->advanceState ? record->advanceState() : static_cast<FilterError>(paramErr);
    if (result)
        *result = code;
    return code;
}

} // namespace

void CARGBPlanePhotoshop::FillFrom_Photoshop_Data(FilterRecord* record, int16_t* result)
{
    record->inLoPlane = record->inHiPlane = 0;
    record->outLoPlane = record->outHiPlane = 0;
    record->inRect = record->filterRect;
    record->outRect = kEmptyRect;
    // A failure here comes before release, so the plane keeps its old pixels and size.
    if (advance(record, result) != 0)
        throw CGenericEx("Error.", kSrc, __LINE__);

    const int w = widthOf(record);
    const int h = heightOf(record);
    Log(4, "FillFrom_Photoshop_Data bottom=%d top=%d", record->filterRect.bottom, record->filterRect.top);
    Log(4, "FillFrom_Photoshop_Data right=%d left=%d", record->filterRect.right, record->filterRect.left);
    Log(4, "FillFrom_Photoshop_Data w=%d h=%d", w, h);
    Log(4, "FillFrom_Photoshop_Data no planes=%d", record->planes);

    if (record->planes == 3 || record->planes == 4)
        mColorMode = 1;
    else if (record->planes == 1 || record->planes == 2)
        mColorMode = 2;

    release();
    // A rectangle turned inside out has no pixels rather than a negative count.
    mWidth = w > 0 && h > 0 ? w : 0;
    mHeight = w > 0 && h > 0 ? h : 0;
    ImageSize = mWidth * mHeight;
    if (ImageSize != 0)
        allocate();

    // With no pixels nothing is allocated; the loop still advances the host but skips the copy, so
    // these pointers are not used.
    uint8_t* targets[3] = {mRed, mGreen, mBlue};
    // The three targets bound the loop, so a fourth plane is not read. The second plane of two
    // lands in mGreen and is overwritten by the grey copy at the end.
    for (int i = 0; i < 3 && i < record->planes; ++i) {
        Log(4, "CARGBPlanePhotoshop::FillFrom_Photoshop_Data iPlaneID:%d", i);
        record->inLoPlane = record->inHiPlane = static_cast<int16_t>(i);
        record->outLoPlane = record->outHiPlane = static_cast<int16_t>(i);
        record->inRect = record->filterRect;
        record->outRect = kEmptyRect;
        if (advance(record, result) != 0)
            throw CGenericEx("Error advancing state in FillFrom_Photoshop_Data.", kSrc, __LINE__);
        if (std::getenv("SEMARO_DEBUG_CARGBPLANE"))
            Log(4, "CARGBPlane FillFrom_Photoshop_Data plane=%d bpp=%d ", i, record->depth);

        uint8_t* target = targets[i];
        const uint8_t* rows = static_cast<const uint8_t*>(record->inData);
        if (!rows || ImageSize == 0)
            continue;
        // Host rows may be longer than the picture, while the plane's rows are packed: with 8-bit
        // data, width 100 and a row step of 104, row 2 starts at byte 208 there and at byte 200
        // here.
        for (int y = 0; y < mHeight; ++y) {
            const uint8_t* row = rows + static_cast<ptrdiff_t>(record->inRowBytes) * y;
            uint8_t* out = target + static_cast<size_t>(mWidth) * y;
            if (record->depth == 8) {
                std::memcpy(out, row, static_cast<size_t>(mWidth));
            } else if (record->depth == 16) {
                // Each sample takes two bytes, so x counts samples. 32768 becomes 255, and 16384
                // becomes 127 because the cast drops the fraction of 127.5.
                const uint16_t* row16 = reinterpret_cast<const uint16_t*>(row);
                for (int x = 0; x < mWidth; ++x)
                    out[x] = From16(row16[x]);
            }
        }
    }

    // The grey values are in mRed; the other two are made equal to it, since copyToPS sends mRed
    // for one plane but mBlue for two.
    if (mColorMode == 2 && ImageSize != 0) {
        Log(4, "Grayscale mode.");
        std::memcpy(mBlue, mRed, static_cast<size_t>(ImageSize));
        std::memcpy(mGreen, mRed, static_cast<size_t>(ImageSize));
    }
}

void CARGBPlanePhotoshop::copyToPS(FilterRecord* record, int16_t* result)
{
    switch (record->planes) {
    case 3:
    case 4:
        copyPlaneToPS(0, mRed, record, result);
        copyPlaneToPS(1, mGreen, record, result);
        copyPlaneToPS(2, mBlue, record, result);
        mColorMode = 1;
        break;
    case 1:
        copyPlaneToPS(0, mRed, record, result);
        mColorMode = 2;
        break;
    // The second plane is sent as 255 throughout, because the fill does not keep the source's own.
    // In a 16-bit image To16 turns 255 into 32768.
    case 2: {
        copyPlaneToPS(0, mBlue, record, result);
        const std::vector<uint8_t> opaque(static_cast<size_t>(ImageSize), 255);
        copyPlaneToPS(1, opaque.data(), record, result);
        mColorMode = 2;
        break;
    }
    default:
        throw CGenericEx("Unknown no of planes.", kSrc, __LINE__);
    }
    Log(4, "CARGBPlanePhotoshop::color Mode: %d", mColorMode);

    // The last plane was written after its own advance, so one more is needed to hand it over; the
    // empty rectangles ask for nothing further.
    record->inRect = kEmptyRect;
    record->outRect = kEmptyRect;
    if (advance(record, result) != 0)
        throw CGenericEx("Error.", kSrc, __LINE__);
}

void CARGBPlanePhotoshop::copyPlaneToPS(int channel, const uint8_t* source, FilterRecord* record, int16_t* result)
{
    Log(4, "CARGBPlanePhotoshop::copyPlaneToPS iPlaneID:%d", channel);
    record->outLoPlane = record->outHiPlane = static_cast<int16_t>(channel);
    record->inRect = kEmptyRect;
    record->outRect = record->filterRect;
    const FilterError code = advance(record, result);
    if (code != 0) {
        Log(4, "copyPlaneToPS: advanceState failed for plane %d with code %d", channel, code);
        throw CGenericEx("Error advancing state in copyPlaneToPS.", kSrc, __LINE__);
    }
    // Read only after the advance, since the host provides the buffer for the plane and rectangle
    // just requested.
    uint8_t* rows = static_cast<uint8_t*>(record->outData);
    if (!rows || !source)
        return;
    // The plane is the filter rectangle; neither side is left even if a
    // caller resized one of them.
    const int w = std::min(mWidth, widthOf(record));
    const int h = std::min(mHeight, heightOf(record));
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = source + static_cast<size_t>(w) * y;
        if (record->depth == 8) {
            std::memcpy(rows + static_cast<ptrdiff_t>(record->outRowBytes) * y, in, static_cast<size_t>(w));
        } else if (record->depth == 16) {
            // The row step is in bytes but the pointer counts 16-bit samples: 208 bytes are 104
            // samples.
            uint16_t* out = reinterpret_cast<uint16_t*>(rows) + static_cast<ptrdiff_t>(record->outRowBytes / 2) * y;
            for (int x = 0; x < w; ++x)
                out[x] = To16(in[x]);
        }
    }
}
