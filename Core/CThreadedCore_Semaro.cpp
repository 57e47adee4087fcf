#include "Core/CThreadedCore_Semaro.h"

bool CThreadedCore_Semaro::doRun()
{
    return true;
}
