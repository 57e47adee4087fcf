#pragma once

#include "Library/Utility/CARGBPlaneProxy.h"

class CARGBPlane;

// Keeps an untouched copy of the image as it came from the host, for the
// whole run. The newest one is the process's current proxy.
class CARGBPlaneProxyDirect : public CARGBPlaneProxy
{
public:
    explicit CARGBPlaneProxyDirect(const CARGBPlane& original);
    ~CARGBPlaneProxyDirect() override;

    CARGBPlaneProxyDirect(const CARGBPlaneProxyDirect&) = delete;
    CARGBPlaneProxyDirect& operator=(const CARGBPlaneProxyDirect&) = delete;

    void getPixels(int x, int y, int count, uint8_t* red, uint8_t* green, uint8_t* blue) override;

    const CARGBPlane* plane() const { return mPlane; }

    // The current proxy: the last one constructed and not yet destroyed.
    static CARGBPlaneProxy* current();

private:
    CARGBPlane* mPlane = nullptr;
};
