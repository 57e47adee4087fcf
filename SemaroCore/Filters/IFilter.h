#pragma once

#include "SemaroCore/Filters/TaskBase.h"

#include <cstdint>

class CARGBPlane;
class CUserParams;

// A task that reads the input plane and writes the output plane; on success
// the output becomes the input of the next step.
class IFilter : public TaskBase
{
public:
    IFilter(CUserParams* params, CARGBPlane* input, CARGBPlane* output, const char* name);

    void onSuccess() override;

    // The unprocessed pixel (x, y), from the current direct proxy.
    void GetRGBFromHost(int x, int y, uint8_t& red, uint8_t& green, uint8_t& blue) const;
    // The plane behind GetRGBFromHost, for rows that read many pixels.
    static const CARGBPlane* OriginalPlane();

    // How many debug dumps this process has written.
    static int dumpCount();

    CUserParams* mParams = nullptr;
    CARGBPlane* mInput = nullptr;
    CARGBPlane* mOutput = nullptr;

protected:
    void BeginRow(unsigned y, const char* file, int line) const;
};
