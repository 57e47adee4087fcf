#include "host/CPngRowFilter.h"

#include <cstdlib>

namespace {

enum : uint8_t { kNone, kSub, kUp, kAverage, kPaeth, kFilterTypes };

inline uint8_t PaethPredictor(int a, int b, int c)
{
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The pixel size as a constant, so that the loops carry no division and
// the compiler can keep the bytes to the left in registers.
template <size_t kBpp>
void UnfilterOf(uint8_t type, uint8_t* row, const uint8_t* above, size_t begin, size_t end)
{
    // The bytes with nothing to their left.
    const size_t left = begin < kBpp ? (end < kBpp ? end : kBpp) : begin;
    switch (type) {
    case kSub:
        for (size_t i = left; i < end; ++i)
            row[i] = static_cast<uint8_t>(row[i] + row[i - kBpp]);
        break;
    case kUp:
        for (size_t i = begin; i < end; ++i)
            row[i] = static_cast<uint8_t>(row[i] + above[i]);
        break;
    case kAverage:
        for (size_t i = begin; i < left; ++i)
            row[i] = static_cast<uint8_t>(row[i] + (above[i] >> 1));
        for (size_t i = left; i < end; ++i)
            row[i] = static_cast<uint8_t>(row[i] + ((row[i - kBpp] + above[i]) >> 1));
        break;
    case kPaeth:
        // With nothing to the left the predictor is the byte above.
        for (size_t i = begin; i < left; ++i)
            row[i] = static_cast<uint8_t>(row[i] + above[i]);
        for (size_t i = left; i < end; ++i)
            row[i] = static_cast<uint8_t>(row[i] + PaethPredictor(row[i - kBpp], above[i], above[i - kBpp]));
        break;
    default:
        break;
    }
}

} // namespace

bool CPngRowFilter::Unfilter(uint8_t type, uint8_t* row, const uint8_t* above, size_t begin, size_t end,
                             size_t bpp)
{
    if (type >= kFilterTypes)
        return false;
    if (type == kNone)
        return true;
    switch (bpp) {
    case 1: UnfilterOf<1>(type, row, above, begin, end); break;
    case 2: UnfilterOf<2>(type, row, above, begin, end); break;
    case 3: UnfilterOf<3>(type, row, above, begin, end); break;
    case 4: UnfilterOf<4>(type, row, above, begin, end); break;
    case 6: UnfilterOf<6>(type, row, above, begin, end); break;
    case 8: UnfilterOf<8>(type, row, above, begin, end); break;
    default: return false;
    }
    return true;
}
