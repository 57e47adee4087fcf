/*
 * Creates, fills, compares and rescales planar images. The constructor checks its arguments before
 * it allocates, then fills just one of the two channel lists, and later code picks the list by
 * mDepth. The static conversions work on single samples, apart from any document, and their
 * products fit 32 unsigned bits.
 */
#include "host/CHostDocument.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Two or four channels mean grey or RGB with transparency. Four are never taken for CMYK here; a
// caller has to name that mode.
CHostDocument::Mode ModeOfChannelCount(int channels)
{
    if (channels <= 2)
        return CHostDocument::Mode::Grey;
    if (channels <= 4)
        return CHostDocument::Mode::Rgb;
    return CHostDocument::Mode::Multichannel;
}

template <class Channels> void Allocate(Channels& channels, int count, size_t samples, bool zero)
{
    channels.resize(static_cast<size_t>(count));
    for (auto& c : channels) {
        c.resize(samples);
        // Zeros are written only on request, so after Samples::Unset each sample must be written
        // before it is read.
        if (zero)
            ParallelMemory::Fill(c.data(), samples, typename Channels::value_type::value_type(0));
    }
}

} // namespace

CHostDocument::CHostDocument(int width, int height, int channels, int depth)
    : CHostDocument(width, height, channels, depth, ModeOfChannelCount(channels))
{
}

CHostDocument::CHostDocument(int width, int height, int channels, int depth, Mode mode, Samples samples)
    : mWidth(width), mHeight(height), mDepth(depth), mMode(mode)
{
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        throw std::invalid_argument("document size must be 1.." + std::to_string(kMaxSide) + " on each side");
    if (depth != 8 && depth != 16)
        throw std::invalid_argument("document depth must be 8 or 16 bits");
    // colourChannels() reads mMode, already set by the initialiser list. For Multichannel it would
    // count channels that are not allocated yet, so that mode is only asked for at least one.
    if (channels < 1 || (mode != Mode::Multichannel && channels < colourChannels()))
        throw std::invalid_argument(std::string("too few channels for mode ") + ModeName(mode));
    const size_t count = static_cast<size_t>(width) * height;
    if (depth == 16)
        Allocate(mChannels16, channels, count, samples == Samples::Zero);
    else
        Allocate(mChannels8, channels, count, samples == Samples::Zero);
}

int CHostDocument::colourChannels() const
{
    switch (mMode) {
    case Mode::Grey:
        return 1;
    case Mode::Rgb:
        return 3;
    case Mode::Cmyk:
        return 4;
    case Mode::Multichannel:
        break;
    }
    return channels();
}

void CHostDocument::fill(int channel, uint16_t value)
{
    // An 8-bit document keeps the low byte: 32768 would become 0, so white has to come from
    // white().
    if (mDepth == 16)
        ParallelMemory::Fill(mChannels16[channel].data(), mChannels16[channel].size(), value);
    else
        ParallelMemory::Fill(mChannels8[channel].data(), mChannels8[channel].size(), static_cast<uint8_t>(value));
}

bool CHostDocument::operator==(const CHostDocument& other) const
{
    return mWidth == other.mWidth && mHeight == other.mHeight && mDepth == other.mDepth && mMode == other.mMode
           && mChannels8 == other.mChannels8 && mChannels16 == other.mChannels16 && mIccProfile == other.mIccProfile
           && mExif == other.mExif;
}

std::string CHostDocument::sampleDifference(const CHostDocument& other) const
{
    // Equal sizes keep the loops below inside both documents. Depth is not compared, so an 8-bit
    // and a 16-bit document with the same numbers show no difference here, though operator== tells
    // them apart.
    if (mWidth != other.mWidth || mHeight != other.mHeight || channels() != other.channels())
        return "size " + std::to_string(mWidth) + "x" + std::to_string(mHeight) + "x" + std::to_string(channels())
               + " vs " + std::to_string(other.mWidth) + "x" + std::to_string(other.mHeight) + "x"
               + std::to_string(other.channels());
    for (int c = 0; c < channels(); ++c)
        for (int y = 0; y < mHeight; ++y)
            for (int x = 0; x < mWidth; ++x)
                if (sample(c, x, y) != other.sample(c, x, y))
                    return "channel " + std::to_string(c) + " at (" + std::to_string(x) + ", " + std::to_string(y)
                           + "): " + std::to_string(sample(c, x, y)) + " vs " + std::to_string(other.sample(c, x, y));
    return std::string();
}

const char* CHostDocument::ModeName(Mode mode)
{
    switch (mode) {
    case Mode::Grey:
        return "grey";
    case Mode::Rgb:
        return "RGB";
    case Mode::Cmyk:
        return "CMYK";
    case Mode::Multichannel:
        break;
    }
    return "multichannel";
}

uint16_t CHostDocument::FromFile16(uint16_t fileSample)
{
    // 1 gives 65535 / 65535 = 1, 2 gives 98303 / 65535 = 1, and 65535 gives 32768.
    return static_cast<uint16_t>((uint32_t(fileSample) * 32768u + 32767u) / 65535u);
}

uint16_t CHostDocument::ToFile16(uint16_t hostSample)
{
    // Without the limit 32769 would give 65537, which wraps to 1 in 16 bits. In range, 1 gives
    // 81919 / 32768 = 2, which FromFile16() turns back into 1.
    const uint32_t h = std::min<uint32_t>(hostSample, kWhite16);
    return static_cast<uint16_t>((h * 65535u + 16384u) / 32768u);
}

uint8_t CHostDocument::To8(uint16_t hostSample)
{
    const uint32_t h = std::min<uint32_t>(hostSample, kWhite16);
    // 16384 gives 4194304 / 32768 = 128, and 32768 gives 255.
    return static_cast<uint8_t>((h * 255u + 16384u) / 32768u);
}
