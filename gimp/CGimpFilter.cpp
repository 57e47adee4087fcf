#include "gimp/CGimpFilter.h"

#include "gimp/CGimpRegion.h"
#include "host/CHostSimulator.h"
#include "params/CModeCatalog.h"
#include "platform/PlatformPaths.h"

#include <libgimp/gimp.h>

#include <charconv>
#include <cstdlib>
#include <exception>

namespace {

// What GIMP shows of a failure is a line or two; the module's longest
// messages fit.
constexpr int kFailureSize = 2048;
// The memory offered at Prepare: GIMP keeps its images in its own tiles.
constexpr int32_t kMaxSpace = 1 << 30;

CGimpFilter::Outcome Failed(const std::string& message)
{
    return {GIMP_PDB_EXECUTION_ERROR, message};
}

bool HasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

std::string ModulePath()
{
    const std::string self = ModulePathOf(reinterpret_cast<const void*>(&ModulePath));
    const size_t slash = self.find_last_of('/');
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/" +
           CGimpFilter::kModuleName;
}

// The window GIMP started the filter from, Semaro's transient parent.
intptr_t ImageWindow()
{
    const gint32 display = gimp_default_display();
    if (display <= 0 || !gimp_display_is_valid(display))
        return 0;
    return gimp_display_get_window_handle(display);
}

void TellProgress(int32_t done, int32_t total)
{
    if (total > 0)
        gimp_progress_update(double(done) / total);
}

void ToGimpMessage(const CHostSimulator::MessageBoxRecord& box)
{
    gimp_message((box.title + ": " + box.text).c_str());
}

} // namespace

bool CGimpFilter::ModeValue(const std::string& modeText, double value, std::string& text, bool& hasValue,
                            std::string& error)
{
    const CModeCatalog::Mode* mode = CModeCatalog::Find(modeText);
    if (!mode) {
        error = "Semaro does not know the mode '" + modeText +
                "': give a mode name or number as `semaro modes` lists them (Automatic, Portrait, Temperature, "
                "28, ...).";
        return false;
    }
    if (!mode->runnable) {
        error = "Semaro cannot run the mode '" + mode->name +
                "' without its window; plug-in-semaro with RUN-WITH-LAST-VALS repeats the last operation "
                "confirmed there.";
        return false;
    }
    hasValue = CUserParamsPhotoshop(mode->number).mSingleValue != nullptr;
    text.clear();
    if (!hasValue)
        return true;
    // The shortest text that reads back as the same double.
    char digits[64];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    text.assign(digits, written.ptr);
    CUserParamsPhotoshop params;
    const std::string problem = CModeCatalog::MakeParams(modeText, &text, params);
    if (!problem.empty()) {
        error = "Semaro cannot run the mode '" + mode->name + "': " + problem + ".";
        return false;
    }
    return true;
}

CGimpFilter::Outcome CGimpFilter::Execute(const Request& request)
{
    FilterHostRequest hostRequest{};
    std::string valueText;
    if (request.run == Run::Mode) {
        bool hasValue = false;
        std::string error;
        if (!ModeValue(request.mode, request.value, valueText, hasValue, error))
            return Failed(error);
        hostRequest.run = filterRunMode;
        hostRequest.mode = request.mode.c_str();
        hostRequest.value = hasValue ? valueText.c_str() : nullptr;
    } else {
        hostRequest.run = request.run == Run::LastValues ? filterRunLastValues : filterRunInteractive;
    }

    CGimpRegion region(request.image, request.drawable);
    if (region.empty())
        return {GIMP_PDB_SUCCESS, std::string()};
    std::string error;
    if (!region.fits(error))
        return Failed(error);

    // GIMP 2.10 is an X11 program: the windows go to its display, or
    // nowhere (the module then says it needs one). Runs without a window
    // never need one.
    const bool interactive = request.run == Run::Interactive;
    const bool windows = interactive && HasDisplay();
    setenv("QT_QPA_PLATFORM", windows ? "xcb;offscreen" : "offscreen", 1);

    gimp_progress_init("Semaro");
    CHostSimulator host(region.read());
    if (!host.load(ModulePath()))
        return Failed("Semaro cannot load its filter module: " + host.loadError() + ".");
    host.setHostWindow(interactive ? ImageWindow() : 0);
    // Where the user sees the module's windows, its boxes are shown with
    // them; elsewhere nobody could answer them, and GIMP shows their text.
    if (windows)
        host.restoreModuleMessageBoxes();
    else
        host.setMessageBoxListener(&ToGimpMessage);

    char failure[kFailureSize] = "";
    hostRequest.progress = &TellProgress;
    hostRequest.failure = failure;
    hostRequest.failureSize = kFailureSize;
    host.setHostRequest(&hostRequest);
    const int16_t result = host.runFilter(kMaxSpace);
    host.setHostRequest(nullptr);

    if (result == noErr) {
        region.write(host.document(), request.flushDisplays);
        gimp_progress_update(1.0);
        return {GIMP_PDB_SUCCESS, std::string()};
    }
    if (failure[0])
        return Failed(failure);
    if (result == userCanceledErr && interactive)
        return {GIMP_PDB_CANCEL, std::string()};
    return Failed("Semaro did not complete the run (result " + std::to_string(result) + ").");
}
