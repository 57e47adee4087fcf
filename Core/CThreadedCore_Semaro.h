#pragma once

#include "Core/CThreadedCore.h"

// The enhancement pipeline behind every enhancement mode: one fixed sequence
// of analyses and filters; the mode only changes the record's sliders.
class CThreadedCore_Semaro : public CThreadedCore
{
    Q_OBJECT

public:
    using CThreadedCore::CThreadedCore;

protected:
    bool doRun() override;
};
