// semaro-gimp: the GIMP 2.10 plug-in that hosts Semaro. GIMP starts it for
// every call; it loads the filter module Semaro.so from its own folder.
#include "gimp/CGimpProcedures.h"
#include "host/CMemoryBudget.h"

namespace {

void Query()
{
    CGimpProcedures::Install();
}

void Run(const gchar* name, gint nparams, const GimpParam* params, gint* nreturn, GimpParam** answer)
{
    *answer = const_cast<GimpParam*>(CGimpProcedures::Run(name, nparams, params, nreturn));
}

const GimpPlugInInfo kPlugIn = {nullptr, nullptr, &Query, &Run};

} // namespace

// What gimp_main expects to find.
const GimpPlugInInfo PLUG_IN_INFO = kPlugIn;

int main(int argc, char** argv)
{
    CMemoryBudget::FitAllocatorToLimits();
    return gimp_main(&PLUG_IN_INFO, argc, argv);
}
