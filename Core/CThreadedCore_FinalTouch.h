#pragma once

#include "Core/CThreadedCore.h"

#include <memory>

// The final-touch pipeline: every run starts again from the image as it was
// when the driver was made, and runs only the tone tasks with the touch
// sliders.
class CThreadedCore_FinalTouch : public CThreadedCore
{
    Q_OBJECT

public:
    CThreadedCore_FinalTouch(CARGBPlane* input, CARGBPlane* output, QObject* parent = nullptr);
    ~CThreadedCore_FinalTouch() override;

    const CARGBPlane& original() const { return *mOriginal; }

protected:
    bool doRun() override;

    std::unique_ptr<CARGBPlane> mOriginal;
};
