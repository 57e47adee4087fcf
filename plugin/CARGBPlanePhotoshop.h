#pragma once

#include "Utility/CARGBPlane.h"

#include <cstdint>

struct FilterRecord;

// The plane the run sequence exchanges with the host: the pixels of the
// filter rectangle in, the processed plane back out.
class CARGBPlanePhotoshop : public CARGBPlane
{
public:
    CARGBPlanePhotoshop(int width, int height, const char* name) : CARGBPlane(width, height, name) {}
    CARGBPlanePhotoshop(const CARGBPlane& source, const char* name) : CARGBPlane(source, name) {}

    void FillFrom_Photoshop_Data(FilterRecord* record, int16_t* result);
    void copyToPS(FilterRecord* record, int16_t* result);
    void copyPlaneToPS(int channel, const uint8_t* source, FilterRecord* record, int16_t* result);

    // The exact 16-bit conversions: host 0..32768 to 0..255 and back.
    static uint8_t From16(uint16_t s) { return static_cast<uint8_t>(s * 0.007781982421875); }
    static uint16_t To16(uint8_t b) { return static_cast<uint16_t>(b * 128.50196838378906); }
};
