/*
 * Registers two procedures with GIMP and turns a call to either into one CGimpFilter::Request. Run
 * checks the name and the parameter count, reads the parameters by position in the order the
 * tables here give, executes the request and packs the outcome into GIMP's return values. Those
 * values live in file-level storage that Answer overwrites on each call, so a result must be used
 * before the next Run.
 */
#include "gimp/CGimpProcedures.h"

#include "gimp/CGimpFilter.h"
#include "params/CModeCatalog.h"
#include "params/CUserParamsPhotoshop.h"

#include <gegl.h>

#include <tbb/global_control.h>

#include <clocale>
#include <cstring>
#include <exception>
#include <new>

namespace {

// libgimp's structs hold plain gchar pointers even for text that is only read. The cast lets
// literals and const strings fill them; nothing may write through the result.
gchar* Text(const char* text)
{
    return const_cast<gchar*>(text);
}

const GimpParamDef kFilterParams[] = {
    {GIMP_PDB_INT32, Text("run-mode"),
     Text("The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1), RUN-WITH-LAST-VALS (2) }")},
    {GIMP_PDB_IMAGE, Text("image"), Text("Input image")},
    {GIMP_PDB_DRAWABLE, Text("drawable"), Text("Input drawable")},
};

// The first three entries repeat kFilterParams, so Run can read params[0] to params[2] alike for
// both procedures. A new entry shifts the indices and the minimum count of 5 that Run tests.
const GimpParamDef kModeParams[] = {
    kFilterParams[0],
    kFilterParams[1],
    kFilterParams[2],
    {GIMP_PDB_STRING, Text("mode"), Text("A mode name or number, as `semaro modes` lists them")},
    {GIMP_PDB_FLOAT, Text("value"),
     Text("The slider of a single-filter mode, in its displayed units; ignored by the other modes")},
};

const char kAuthor[] = "Norvane";
const char kDate[] = "2026";
const char kFilterBlurb[] = "Automatic photo enhancement by Semaro";
const char kFilterHelp[] =
    "Opens Semaro's main window on the selection (or the whole layer): choose a mode, adjust it, confirm; the "
    "result is one undo step. Run with the last values (and non-interactively), it repeats the last operation "
    "confirmed in Semaro's window, without a window. Scripts that want a particular mode call "
    "plug-in-semaro-mode.";
const char kModeBlurb[] = "Runs one Semaro mode without a window";

// The array returned to GIMP has to outlive Run, and gMessage owns the characters that gAnswer[1]
// points to.
GimpParam gAnswer[2];
std::string gMessage;

const GimpParam* Answer(const CGimpFilter::Outcome& outcome, gint* nreturn)
{
    gAnswer[0].type = GIMP_PDB_STATUS;
    gAnswer[0].data.d_status = outcome.status;
    *nreturn = 1;
    // A success or an outcome without a message, such as a cancelled run, returns the status
    // alone; an error with text returns two values.
    if (outcome.status != GIMP_PDB_SUCCESS && !outcome.message.empty()) {
        gMessage = outcome.message;
        gAnswer[1].type = GIMP_PDB_STRING;
        gAnswer[1].data.d_string = Text(gMessage.c_str());
        *nreturn = 2;
    }
    return gAnswer;
}

} // namespace

std::string CGimpProcedures::ModeHelp()
{
    std::string help = "Runs one mode of Semaro on the selection (or the whole layer), as `semaro enhance --mode "
                       "MODE --value VALUE` does on a file, with the same result. The modes:";
    for (const CModeCatalog::Mode& m : CModeCatalog::All()) {
        // CGimpFilter::ModeValue refuses these modes, so the help does not offer them.
        if (!m.runnable)
            continue;
        help += "\n" + std::to_string(m.number) + " " + m.name;
        if (!m.factoryPreset.empty() && m.factoryPreset != m.name)
            help += " (" + m.factoryPreset + ")";
        const CUserParamsPhotoshop params(m.number);
        // The range is printed as stored, while the default goes through mSingleToDisplay first,
        // so that it reads in the slider's units.
        if (params.mSingleValue)
            help += ": value is " + params.mSingleLabel + ", " + CModeCatalog::FormatValue(params.mSingleMin) +
                    " to " + CModeCatalog::FormatValue(params.mSingleMax) + " (Semaro's default " +
                    CModeCatalog::FormatValue(params.mSingleToDisplay(*params.mSingleValue)) + ")";
    }
    return help;
}

void CGimpProcedures::Install()
{
    gimp_install_procedure(kFilter, kFilterBlurb, kFilterHelp, kAuthor, kAuthor, kDate, kMenuLabel, kImageTypes,
                           GIMP_PLUGIN, G_N_ELEMENTS(kFilterParams), 0, kFilterParams, nullptr);
    gimp_plugin_menu_register(kFilter, kMenuPath);
    const std::string modeHelp = ModeHelp();
    // With no menu label and no menu path, this procedure is reached by calls only.
    gimp_install_procedure(kMode, kModeBlurb, modeHelp.c_str(), kAuthor, kAuthor, kDate, nullptr, kImageTypes,
                           GIMP_PLUGIN, G_N_ELEMENTS(kModeParams), 0, kModeParams, nullptr);
}

const GimpParam* CGimpProcedures::Run(const gchar* name, gint nparams, const GimpParam* params, gint* nreturn)
{
    // The value is handed on as text: it must read back the same whatever
    // the user's locale.
    std::setlocale(LC_NUMERIC, "C");

    const bool modeCall = std::strcmp(name, kMode) == 0;
    // This has to precede any access to params: a mode call with 4 parameters ends here, before
    // params[4] is read.
    if ((!modeCall && std::strcmp(name, kFilter) != 0) || nparams < (modeCall ? 5 : 3))
        return Answer({GIMP_PDB_CALLING_ERROR, std::string("Semaro: wrong procedure or parameters.")}, nreturn);

    CGimpFilter::Request request;
    const auto runMode = static_cast<GimpRunMode>(params[0].data.d_int32);
    request.image = params[1].data.d_image;
    request.drawable = params[2].data.d_drawable;
    if (modeCall) {
        request.run = CGimpFilter::Run::Mode;
        // A std::string cannot be built from a null pointer, so a null name becomes an empty one.
        request.mode = params[3].data.d_string ? params[3].data.d_string : "";
        request.value = params[4].data.d_float;
    } else {
        // Non-interactive calls and calls with the last values both become LastValues; a mode call
        // uses its run mode only for the flush below.
        request.run = runMode == GIMP_RUN_INTERACTIVE ? CGimpFilter::Run::Interactive : CGimpFilter::Run::LastValues;
    }
    request.flushDisplays = runMode != GIMP_RUN_NONINTERACTIVE;

    // GEGL must be up before CGimpRegion asks for the drawable's buffers.
    gegl_init(nullptr, nullptr);
    // The process ends soon after the answer: the scheduler's workers end
    // first, with what the toolkit keeps for the threads that reported.
    tbb::task_scheduler_handle scheduler(tbb::attach{});
    CGimpFilter::Outcome outcome;
    // No exception may pass into the C code that called Run. bad_alloc derives from
    // std::exception, so its handler must stand first to be reached.
    try {
        outcome = CGimpFilter::Execute(request);
    } catch (const std::bad_alloc&) {
        outcome = {GIMP_PDB_EXECUTION_ERROR, "Semaro ran out of memory; the image is unchanged."};
    } catch (const std::exception& e) {
        outcome = {GIMP_PDB_EXECUTION_ERROR, std::string("Semaro failed: ") + e.what()};
    }
    // Placed after the handlers, so it also runs when Execute threw; with std::nothrow a failure
    // is returned, not thrown.
    tbb::finalize(scheduler, std::nothrow);
    return Answer(outcome, nreturn);
}
