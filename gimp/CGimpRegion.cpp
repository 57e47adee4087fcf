/*
 * Copies a drawable's selected rectangle from GIMP's interleaved pixels into the separate channel
 * planes of a host document, and the colours back again. The calls follow an order: construct,
 * test empty() and fits(), then read(), then write(). The two directions share mPixels: read()
 * fills it, write() replaces the colour samples in it, sends it to GIMP and frees it, so each
 * write() needs a read() before it.
 */
#include "gimp/CGimpRegion.h"

#include "host/CHostSimulator.h"
#include "host/CImageFiles.h"

#include <libgimp/gimp.h>

#include <tbb/parallel_for.h>

#include <stdexcept>

CGimpRegion::CGimpRegion(gint32 image, gint32 drawable) : mImage(image), mDrawable(drawable)
{
    // The rectangle is relative to the drawable, not the image, and covers the whole drawable when
    // nothing is selected. When the two do not meet, the zero size makes empty() true.
    if (!gimp_drawable_mask_intersect(drawable, &mX, &mY, &mWidth, &mHeight))
        mWidth = mHeight = 0;
    const bool alpha = gimp_drawable_has_alpha(drawable);
    mColours = gimp_drawable_is_gray(drawable) ? 1 : 3;
    mChannels = mColours + (alpha ? 1 : 0);
    const GimpPrecision precision = gimp_image_get_precision(image);
    // Whatever is not 8-bit is handled as 16-bit, so a 32-bit float image also gets a depth of 16.
    mDepth = precision == GIMP_PRECISION_U8_GAMMA || precision == GIMP_PRECISION_U8_LINEAR ? 8 : 16;
}

std::string CGimpRegion::describe() const
{
    // The name is a fresh copy that the caller must free; it can be null, which the text below
    // turns into an empty name.
    gchar* name = gimp_item_get_name(mDrawable);
    const std::string text = std::string(gimp_item_is_layer(mDrawable) ? "the layer" : "the drawable") + " \u201c" +
                             (name ? name : "") + "\u201d";
    g_free(name);
    return text;
}

const char* CGimpRegion::formatName() const
{
    static const char* const names[2][4] = {{"Y' u8", "Y'A u8", "R'G'B' u8", "R'G'B'A u8"},
                                            {"Y' u16", "Y'A u16", "R'G'B' u16", "R'G'B'A u16"}};
    // The row is picked by depth, the column by colours and alpha: 16-bit RGB with alpha gives
    // names[1][2 + 1], "R'G'B'A u16". read() and write() both use this format, so GEGL's
    // conversion on the way in is matched on the way out.
    return names[mDepth == 16 ? 1 : 0][(mColours == 3 ? 2 : 0) + (mChannels > mColours ? 1 : 0)];
}

bool CGimpRegion::fits(std::string& error) const
{
    if (mWidth > CHostDocument::kMaxSide || mHeight > CHostDocument::kMaxSide) {
        error = "Semaro cannot filter " + describe() + ": its selected area of " + std::to_string(mWidth) +
                " \u00d7 " + std::to_string(mHeight) + " pixels is larger than " +
                std::to_string(CHostDocument::kMaxSide) + " pixels on a side, the limit of the filter interface.";
        return false;
    }
    // The pixels as GIMP hands them, the document, and the module's work.
    CImageFiles::ReadOptions options;
    options.workBytesPerPixel = CHostSimulator::kRunBytesPerPixel;
    const uint64_t sampleBytes = mDepth / 8;
    // This is the size mPixels will have in read(). The factors are widened first because the
    // product can outgrow an int: 20000 × 20000 × 4 channels × 2 bytes is 3.2 billion.
    const uint64_t bufferBytes = uint64_t(mWidth) * uint64_t(mHeight) * uint64_t(mChannels) * sampleBytes;
    if (CImageFiles::FitsMemory(describe(), mWidth, mHeight, mChannels, mDepth, bufferBytes, options, error))
        return true;
    error = "Semaro: " + error + ".";
    return false;
}

CHostDocument CGimpRegion::read()
{
    const Babl* format = babl_format(formatName());
    const size_t samples = size_t(mWidth) * size_t(mHeight) * size_t(mChannels);
    mPixels.assign(samples * size_t(mDepth / 8), 0);
    GeglBuffer* buffer = gimp_drawable_get_buffer(mDrawable);
    if (!buffer)
        throw std::runtime_error("GIMP gave no buffer for " + describe());
    // GEGL converts to the requested format while copying. The automatic row stride packs the rows
    // without padding, which the index arithmetic below relies on.
    gegl_buffer_get(buffer, GEGL_RECTANGLE(mX, mY, mWidth, mHeight), 1.0, format, mPixels.data(),
                    GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    g_object_unref(buffer);

    // The loops below write every pixel of every channel, alpha included, so nothing depends on
    // what the planes hold at first.
    CHostDocument document(mWidth, mHeight, mChannels, mDepth,
                           mColours == 1 ? CHostDocument::Mode::Grey : CHostDocument::Mode::Rgb,
                           CHostDocument::Samples::Unset);
    const int channels = mChannels;
    // Each task writes only its own row of the planes, so the rows need no locking.
    tbb::parallel_for(0, mHeight, [&](int y) {
        const size_t row = size_t(y) * size_t(mWidth);
        for (int c = 0; c < channels; ++c) {
            if (mDepth == 16) {
                // Offsets count samples, not bytes. With a width of 100, four channels, y = 2 and
                // c = 1, row is 200: reading starts at sample 801 and advances by 4, while writing
                // starts at 200 in the plane and advances by 1.
                const uint16_t* in = reinterpret_cast<const uint16_t*>(mPixels.data()) + row * channels + c;
                uint16_t* out = document.channel16(c) + row;
                for (int x = 0; x < mWidth; ++x)
                    out[x] = CHostDocument::FromFile16(in[size_t(x) * channels]);
            } else {
                const uint8_t* in = mPixels.data() + row * channels + c;
                uint8_t* out = document.channel8(c) + row;
                for (int x = 0; x < mWidth; ++x)
                    out[x] = in[size_t(x) * channels];
            }
        }
    });
    return document;
}

void CGimpRegion::write(const CHostDocument& document, bool flushDisplays)
{
    const int channels = mChannels;
    tbb::parallel_for(0, mHeight, [&](int y) {
        const size_t row = size_t(y) * size_t(mWidth);
        // Only the colours are visited, though the step is still the full channel count, so alpha
        // samples in mPixels stay as read. 16-bit samples pass through ToFile16, the counterpart
        // of FromFile16 in read().
        for (int c = 0; c < mColours; ++c) {
            if (mDepth == 16) {
                uint16_t* out = reinterpret_cast<uint16_t*>(mPixels.data()) + row * channels + c;
                const uint16_t* in = document.channel16(c) + row;
                for (int x = 0; x < mWidth; ++x)
                    out[size_t(x) * channels] = CHostDocument::ToFile16(in[x]);
            } else {
                uint8_t* out = mPixels.data() + row * channels + c;
                const uint8_t* in = document.channel8(c) + row;
                for (int x = 0; x < mWidth; ++x)
                    out[size_t(x) * channels] = in[x];
            }
        }
    });

    // The drawable itself is untouched until the merge, so an exception here leaves it as it was.
    GeglBuffer* shadow = gimp_drawable_get_shadow_buffer(mDrawable);
    if (!shadow)
        throw std::runtime_error("GIMP gave no shadow buffer for " + describe());
    gegl_buffer_set(shadow, GEGL_RECTANGLE(mX, mY, mWidth, mHeight), 0, babl_format(formatName()), mPixels.data(),
                    GEGL_AUTO_ROWSTRIDE);
    // The shadow must be handed back before it is merged: merged first, it
    // would blacken the drawable.
    gegl_buffer_flush(shadow);
    g_object_unref(shadow);
    // Swapping with an empty vector releases the memory at once; clear() would keep the capacity.
    std::vector<uint8_t>().swap(mPixels);

    gimp_image_undo_group_start(mImage);
    // TRUE records the merge for undo. The rectangle given to the update is the one just written,
    // so GIMP refreshes that area only.
    gimp_drawable_merge_shadow(mDrawable, TRUE);
    gimp_drawable_update(mDrawable, mX, mY, mWidth, mHeight);
    gimp_image_undo_group_end(mImage);
    if (flushDisplays)
        gimp_displays_flush();
}
