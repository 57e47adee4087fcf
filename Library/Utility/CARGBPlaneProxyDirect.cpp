/*
 * Makes its own copy of the original plane and offers itself to the whole process through an
 * atomic pointer. The pointer is set after the copy is complete and withdrawn before the copy is
 * deleted.
 */
#include "Library/Utility/CARGBPlaneProxyDirect.h"

#include "Utility/CARGBPlane.h"

#include <QtGlobal>

#include <atomic>

namespace {
std::atomic<CARGBPlaneProxy*> gCurrentProxy{nullptr};
}

CARGBPlaneProxyDirect::CARGBPlaneProxyDirect(const CARGBPlane& original)
    : mPlane(new CARGBPlane(original, "Proxy to original image"))
{
    gCurrentProxy.store(this);
}

CARGBPlaneProxyDirect::~CARGBPlaneProxyDirect()
{
    // A destroyed proxy must not stay current: readers would reach freed memory.
    CARGBPlaneProxy* self = this;
    // Leaves the pointer alone if a newer proxy has replaced this one.
    gCurrentProxy.compare_exchange_strong(self, nullptr);
    delete mPlane;
}

void CARGBPlaneProxyDirect::getPixels(int, int, int, uint8_t*, uint8_t*, uint8_t*)
{
    // In release builds the assertion does nothing, and the arrays stay unfilled.
    Q_ASSERT_X(false, "CARGBPlaneProxyDirect::getPixels", "Do not use this method for CARGBPlaneProxyDirect!");
}

CARGBPlaneProxy* CARGBPlaneProxyDirect::current()
{
    return gCurrentProxy.load();
}
