#pragma once

#include <QtGlobal>

#include <array>

class QImage;

// How often each value occurs in a picture: luma and the three channels,
// 256 bins each. Made from the screen-sized preview, so that counting costs
// what the screen shows and not what the photo holds.
class CPreviewHistogram
{
public:
    enum Channel { Luma, Red, Green, Blue };
    static constexpr int kChannels = 4;
    static constexpr int kBins = 256;

    // Every pixel of the image, in whatever format it comes.
    static CPreviewHistogram of(const QImage& image);

    quint32 count(Channel channel, int value) const { return mBins[channel][value]; }
    qint64 pixels() const { return mPixels; }
    bool isEmpty() const { return mPixels == 0; }
    // The largest bin of any channel over the values first..last.
    quint32 largest(int first = 0, int last = kBins - 1) const;

    bool operator==(const CPreviewHistogram& other) const
    {
        return mPixels == other.mPixels && mBins == other.mBins;
    }

private:
    std::array<std::array<quint32, kBins>, kChannels> mBins{};
    qint64 mPixels = 0;
};
