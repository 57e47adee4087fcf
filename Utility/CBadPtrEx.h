/*
 * Its type name survives in the exception stack's base-class copy.
 */
#pragma once

#include "Utility/CGenericEx.h"

class CBadPtrEx : public CGenericEx
{
public:
    CBadPtrEx(const char* message, const char* filePath, int line)
        : CGenericEx(message, filePath, line, "CBadPtrEx") {}
};
