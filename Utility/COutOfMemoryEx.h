/*
 * CARGBPlane::allocate throws it; callers that wrap it leave it as root cause.
 */
#pragma once

#include "Utility/CGenericEx.h"

class COutOfMemoryEx : public CGenericEx
{
public:
    COutOfMemoryEx(const char* message, const char* filePath, int line)
        : CGenericEx(message, filePath, line, "COutOfMemoryEx") {}
};
