#pragma once

#include <libgimp/gimp.h>

#include <string>

// The procedures the bridge gives GIMP's procedure database: their names,
// parameters and help, their registration, and a call's parameters turned
// into a run of the filter.
class CGimpProcedures
{
public:
    static constexpr const char* kFilter = "plug-in-semaro";
    static constexpr const char* kMode = "plug-in-semaro-mode";
    static constexpr const char* kMenuLabel = "Semaro\u2026";
    static constexpr const char* kMenuPath = "<Image>/Filters/Enhance";
    static constexpr const char* kImageTypes = "RGB*, GRAY*";

    // Called from the plug-in's query.
    static void Install();
    // Called from the plug-in's run; the answer stays valid until the next call.
    static const GimpParam* Run(const gchar* name, gint nparams, const GimpParam* params, gint* nreturn);

    // The help of the mode procedure: every mode with its number, and the
    // slider of the single-filter modes with its range.
    static std::string ModeHelp();
};
