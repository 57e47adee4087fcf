#pragma once

#include "Utility/ParallelMemory.h"

#include <cstdint>
#include <string>
#include <vector>

// A host's image: planar channels of 8- or 16-bit samples, as a photo editor
// keeps them, each stored in its own width (one byte or two). 16-bit samples
// run 0..32768 (white is 32768, as real hosts of this filter interface have
// it), not 0..65535.
class CHostDocument
{
public:
    enum class Mode { Grey, Rgb, Cmyk, Multichannel };

    static constexpr uint16_t kWhite8 = 255;
    static constexpr uint16_t kWhite16 = 32768;
    // The filter interface's rectangles are 16-bit.
    static constexpr int kMaxSide = 32767;

    // What a new document's samples hold: zero, or nothing yet, for a reader
    // that writes every sample right after.
    enum class Samples { Zero, Unset };

    CHostDocument() = default;
    // Mode from the channel count: Grey for 1 or 2, Rgb for 3 or 4,
    // Multichannel for more. Throws std::invalid_argument for a size outside
    // 1..kMaxSide, no channels, a depth other than 8 or 16, or fewer channels
    // than the mode's colours.
    CHostDocument(int width, int height, int channels, int depth);
    CHostDocument(int width, int height, int channels, int depth, Mode mode, Samples samples = Samples::Zero);

    bool empty() const { return channels() == 0; }
    int width() const { return mWidth; }
    int height() const { return mHeight; }
    // One of the two channel lists is always empty.
    int channels() const { return static_cast<int>(mChannels8.size() + mChannels16.size()); }
    int depth() const { return mDepth; }
    Mode mode() const { return mMode; }
    // Colour channels of the mode (1, 3, 4; all for Multichannel); the
    // first channel after them, if any, is the transparency.
    int colourChannels() const;
    bool hasAlpha() const { return mMode != Mode::Multichannel && channels() > colourChannels(); }
    uint16_t white() const { return mDepth == 16 ? kWhite16 : kWhite8; }

    // Any depth; an 8-bit document keeps the value's low byte.
    uint16_t sample(int channel, int x, int y) const
    {
        return mDepth == 16 ? mChannels16[channel][index(x, y)] : mChannels8[channel][index(x, y)];
    }
    void setSample(int channel, int x, int y, uint16_t value)
    {
        if (mDepth == 16)
            mChannels16[channel][index(x, y)] = value;
        else
            mChannels8[channel][index(x, y)] = static_cast<uint8_t>(value);
    }
    // The samples of a channel, row by row: channel8 for an 8-bit document,
    // channel16 for a 16-bit one (the other is empty).
    uint8_t* channel8(int c) { return mChannels8[c].data(); }
    const uint8_t* channel8(int c) const { return mChannels8[c].data(); }
    uint16_t* channel16(int c) { return mChannels16[c].data(); }
    const uint16_t* channel16(int c) const { return mChannels16[c].data(); }
    void fill(int channel, uint16_t value);

    const std::vector<uint8_t>& iccProfile() const { return mIccProfile; }
    void setIccProfile(std::vector<uint8_t> profile) { mIccProfile = std::move(profile); }
    // The photo's Exif data as a TIFF structure (what follows "Exif\0\0" in a
    // JPEG), kept as it is, with the orientation tag; empty when there is none.
    const std::vector<uint8_t>& exif() const { return mExif; }
    void setExif(std::vector<uint8_t> exif) { mExif = std::move(exif); }

    // How the file the document was read from stored it, for a writer of
    // the same format to keep: a TIFF's compression, a JPEG's chroma
    // resolution. Unknown where the file was of another kind (or none).
    enum class Compression { Unknown, None, Lzw, Deflate };
    enum class Sampling { Unknown, S444, S422, S420 };
    Compression fileCompression() const { return mFileCompression; }
    void setFileCompression(Compression compression) { mFileCompression = compression; }
    Sampling fileSampling() const { return mFileSampling; }
    void setFileSampling(Sampling sampling) { mFileSampling = sampling; }

    // Size, depth, mode, samples, profile and Exif data (not how the file
    // stored them).
    bool operator==(const CHostDocument& other) const;
    bool operator!=(const CHostDocument& other) const { return !(*this == other); }
    // Empty when the samples are equal, else the first difference.
    std::string sampleDifference(const CHostDocument& other) const;

    static const char* ModeName(Mode mode);

    // A file's 16-bit samples 0..65535 to the host's 0..32768 and back, each
    // rounded to nearest: h = (f * 32768 + 32767) / 65535 and
    // f = (min(h, 32768) * 65535 + 16384) / 32768 in integers. The file scale
    // is the finer, so host -> file -> host is the identity.
    static uint16_t FromFile16(uint16_t fileSample);
    static uint16_t ToFile16(uint16_t hostSample);
    // A host 16-bit sample to 8 bits, rounded: (min(h, 32768) * 255 + 16384) / 32768.
    static uint8_t To8(uint16_t hostSample);

private:
    size_t index(int x, int y) const { return static_cast<size_t>(mWidth) * y + x; }

    int mWidth = 0;
    int mHeight = 0;
    int mDepth = 8;
    Mode mMode = Mode::Grey;
    template <class T> using Channel = std::vector<T, ParallelMemory::DefaultInitAllocator<T>>;
    std::vector<Channel<uint8_t>> mChannels8;
    std::vector<Channel<uint16_t>> mChannels16;
    std::vector<uint8_t> mIccProfile;
    std::vector<uint8_t> mExif;
    Compression mFileCompression = Compression::Unknown;
    Sampling mFileSampling = Sampling::Unknown;
};
