#pragma once

#include "host/CHostDocument.h"

#include <glib.h>

#include <cstdint>
#include <string>
#include <vector>

// The pixels a filter of a GIMP drawable works on: the bounding box of the
// selection within the drawable. They are read from the drawable's buffer
// into a host document (8-bit images as 8 bits, every higher precision as
// 16 bits, which GIMP converts; alpha as the document's transparency) and
// the document's colours are written back through the shadow buffer, which
// GIMP merges as one undo step, blended by the selection mask.
class CGimpRegion
{
public:
    CGimpRegion(gint32 image, gint32 drawable);

    // The selection does not meet the drawable: there is nothing to do.
    bool empty() const { return mWidth <= 0 || mHeight <= 0; }
    int width() const { return mWidth; }
    int height() const { return mHeight; }
    int channels() const { return mChannels; }
    int depth() const { return mDepth; }
    // "the layer “Background”", for messages.
    std::string describe() const;

    // Whether the filter interface and the memory can take the region;
    // else the error says why. Nothing has been allocated yet.
    bool fits(std::string& error) const;
    // Reads the region; the pixels are kept for the write-back.
    CHostDocument read();
    // The document's colour channels into the region (its transparency
    // stays as the drawable had it), as one undo step; the displays are
    // flushed when asked.
    void write(const CHostDocument& document, bool flushDisplays);

private:
    const char* formatName() const;

    gint32 mImage;
    gint32 mDrawable;
    gint mX = 0, mY = 0, mWidth = 0, mHeight = 0;
    int mChannels = 0;     // 1 to 4: grey or RGB, with or without alpha
    int mColours = 0;      // 1 or 3
    int mDepth = 8;        // 8 or 16
    std::vector<uint8_t> mPixels; // as read, interleaved in formatName()
};
