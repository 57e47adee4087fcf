/*
 * Moves samples between a host document and the engine's three 8-bit planes. Fits decides whether
 * a layout qualifies, Fill loads the planes before a run, and Deliver writes the result back into
 * a document after it. Samples of 8 bits are copied a whole channel at a time; the others are
 * converted one by one, in parallel rows, through ForEachRow.
 */
#include "cli/CDocumentPlanes.h"

#include "Utility/CARGBPlane.h"
#include "Utility/ParallelMemory.h"
#include "host/CHostDocument.h"
#include "plugin/CARGBPlanePhotoshop.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cstddef>

namespace {

// The rows of a document in parallel; law(offset, width) converts one.
template <class Law> void ForEachRow(const CHostDocument& document, Law law)
{
    // A size_t width makes width * y a size_t product as well: row 49999 of an image 50000 wide
    // starts near 2.5 billion, which an int cannot hold.
    const size_t width = static_cast<size_t>(document.width());
    tbb::parallel_for(tbb::blocked_range<int>(0, document.height()), [&](const tbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y != rows.end(); ++y)
            law(width * y, width);
    });
}

} // namespace

bool CDocumentPlanes::Fits(const CHostDocument& document)
{
    const CHostDocument::Mode mode = document.mode();
    // A grey document passes with up to two channels, an RGB one with up to four.
    return !document.empty() && (mode == CHostDocument::Mode::Grey || mode == CHostDocument::Mode::Rgb) &&
           document.channels() <= document.colourChannels() + 1;
}

void CDocumentPlanes::Fill(const CHostDocument& document, CARGBPlane& plane)
{
    const bool grey = document.colourChannels() == 1;
    const size_t count = static_cast<size_t>(plane.ImageSize);
    uint8_t* const planes[3] = {plane.mRed, plane.mGreen, plane.mBlue};
    plane.mColorMode = grey ? 2 : 1;
    if (document.depth() == 8) {
        for (int c = 0; c < 3; ++c)
            ParallelMemory::Copy(planes[c], document.channel8(grey ? 0 : c), count);
        return;
    }
    // Each row is written by one task and no two rows overlap, so the tasks need no lock.
    ForEachRow(document, [&](size_t offset, size_t width) {
        for (int c = 0; c < 3; ++c) {
            const uint16_t* in = document.channel16(grey ? 0 : c) + offset;
            uint8_t* out = planes[c] + offset;
            for (size_t x = 0; x < width; ++x)
                out[x] = CARGBPlanePhotoshop::From16(in[x]);
        }
    });
}

void CDocumentPlanes::Deliver(const CARGBPlane& plane, CHostDocument& document)
{
    const size_t count = static_cast<size_t>(plane.ImageSize);
    const uint8_t* const rgb[3] = {plane.mRed, plane.mGreen, plane.mBlue};
    // The exchange sends grey back from the red plane, grey with
    // transparency from the blue one.
    const uint8_t* const grey[1] = {document.hasAlpha() ? plane.mBlue : plane.mRed};
    const int colours = document.colourChannels();
    // The grey array has a single entry, which is enough because the loops below stop at colours,
    // then 1. The same bound keeps them off the extra channel.
    const uint8_t* const* sources = colours == 1 ? grey : rgb;
    if (document.depth() == 8) {
        for (int c = 0; c < colours; ++c)
            ParallelMemory::Copy(document.channel8(c), sources[c], count);
        return;
    }
    ForEachRow(document, [&](size_t offset, size_t width) {
        for (int c = 0; c < colours; ++c) {
            const uint8_t* in = sources[c] + offset;
            uint16_t* out = document.channel16(c) + offset;
            for (size_t x = 0; x < width; ++x)
                out[x] = CARGBPlanePhotoshop::To16(in[x]);
        }
    });
}
