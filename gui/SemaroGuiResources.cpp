#include "gui/SemaroGuiResources.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initResources()
{
    Q_INIT_RESOURCE(Semaro);
}

void InitSemaroGuiResources()
{
    initResources();
}
