// semaro-host: runs a filter module on an image file, as a photo editor
// would: the file becomes a document, the module is prepared and started on
// the whole image or a selection, and the result is written to a new file.
#include "host/CCommandTool.h"
#include "host/CHostDocument.h"
#include "host/CHostSimulator.h"
#include "host/CImageFiles.h"
#include "host/CImageOutput.h"
#include "host/CInterrupt.h"
#include "host/CMemoryBudget.h"
#include "host/CSecondInterrupt.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

// Shared by the functions below for complaints and exit codes; PrintMessageBox and RunFilter also
// take the program name for their own texts from it.
const CCommandTool kTool("semaro-host");
// The memory offered at Prepare: what a host with memory to spare reports.
constexpr int32_t kMaxSpace = 1 << 30;
// Looked for in the program's own folder, and only when neither the option nor the environment
// names a module.
const char* const kDefaultModuleName = "Semaro.so";

// Printed verbatim by --help, so a change to ParseArguments, ModulePath or the exit codes has to
// be repeated here by hand.
const char* const kUsage = R"(Usage: semaro-host [OPTION]... INPUT OUTPUT
       semaro-host --about [--plugin PATH]
Run the Semaro filter module on the image INPUT and write the result to
OUTPUT, as a photo editor would: the module is loaded, prepared and
started on the whole image or on a selection of it.

  -s, --select X,Y,W,H  filter only the W x H pixels whose top-left pixel
                        is (X, Y); the rest is copied unchanged
      --about           show the module's About information and exit
                        (INPUT and OUTPUT, if given, are not touched)
  -p, --plugin PATH     the filter module to load (default: $SEMARO_PLUGIN,
                        else Semaro.so in this program's folder)
  -f, --format FMT      the output format (png, jpg, tif, ppm or pgm): for
                        OUTPUT '-' (standard output) or a named pipe
  -h, --help            show this help and exit

INPUT '-' reads standard input. INPUT is recognised by its contents: PNG, JPEG, TIFF (grey, RGB or CMYK,
with transparency or extra channels, 8 or 16 bits, at most 5 channels),
binary PGM or PPM. OUTPUT's format follows its extension: .png .jpg .jpeg
.tif .tiff .ppm or .pgm. JPEG holds 8 bits; JPEG, PGM and PPM drop
transparency; CMYK and multichannel images can only be written as TIFF.
OUTPUT appears only when the run succeeded, whole and flushed to the
disk; INPUT is never changed. A file that ends early, or an image too
large for the memory of the machine, is refused before the module runs.

On a desktop (DISPLAY or WAYLAND_DISPLAY set) the module shows its own
windows: the main window of Semaro, where the user picks a mode; the
result is written only when the user confirmed it. Without a desktop the
module's message boxes are printed on standard error and only batch mode
can run (the module's interactive start then fails with a warning).

Exit status: 0 on success, 1 if the module's run failed or was cancelled,
2 for bad usage, a bad or unwritable file, or a module that cannot be
loaded, 130 when interrupted (nothing is written). The first Ctrl-C or
SIGTERM closes the module's windows as their Cancel does; a second one
while the module runs ends the program at once.
)";

// Filled by ParseArguments and only read afterwards.
struct Options
{
    // INPUT, then OUTPUT. Exactly two once parsing succeeded, except with --help or --about, where
    // the count is not checked.
    std::vector<std::string> files;
    // Empty means that the option was not given; ModulePath then looks elsewhere.
    std::string plugin;
    bool about = false;
    bool help = false;
    bool hasSelection = false;
    // Meaningful only while hasSelection is set.
    long select[4] = {0, 0, 0, 0}; // x, y, width, height
    // The selection as typed, kept so that RunFilter can quote it when it does not fit the image.
    std::string selectText;
    // Unknown means that no format was asked for.
    CImageFiles::Format format = CImageFiles::Format::Unknown;
};

// Accepts exactly four plain decimal numbers with single commas between them: "10,20,300,200"
// gives x 10, y 20, width 300, height 200. On failure out may already hold the first numbers.
// Whether the rectangle lies inside the image is tested in RunFilter, once the size is known.
bool ParseSelection(const std::string& text, long out[4])
{
    const char* p = text.c_str();
    for (int i = 0; i < 4; ++i) {
        // strtol alone would skip leading blanks and take a sign. Asking for a digit first refuses
        // " 10" and "-1", and makes sure that strtol consumes something.
        if (*p < '0' || *p > '9')
            return false;
        char* end = nullptr;
        // strtol sets errno on overflow but never clears it, so an older error would make a good
        // number look bad.
        errno = 0;
        const long value = std::strtol(p, &end, 10);
        if (errno != 0 || value > CHostDocument::kMaxSide)
            return false;
        out[i] = value;
        p = end;
        // No comma is consumed after the fourth number, so "1,2,3,4," stops at the last comma and
        // fails the end test below.
        if (i < 3) {
            if (*p != ',')
                return false;
            ++p;
        }
    }
    return *p == '\0' && out[2] >= 1 && out[3] >= 1;
}

// Returns an empty text on success, else what is wrong with the command line.
std::string ParseArguments(int argc, char** argv, Options& options)
{
    // Set by "--": what follows is a file name even if it starts with a dash.
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" stands for standard input or output and so counts as a file. An empty
        // argument counts as one too, and has to be tested before its first character is looked
        // at.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            options.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg;
        std::string value;
        bool hasValue = false;
        // Only long options are split, at the first equals sign: "--select=1,2,3,4" becomes the
        // name "--select" and the value "1,2,3,4", while "-s=1,2,3,4" stays whole and ends as an
        // unknown option.
        const size_t equals = arg.find('=');
        if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            hasValue = true;
        }
        // Takes the text after the equals sign, else the next argument as it stands, even one that
        // starts with a dash. Captures i by reference, so the loop skips the argument used here.
        // Fails only if nothing follows.
        auto takeValue = [&](std::string& into) -> bool {
            if (hasValue) {
                into = value;
                return true;
            }
            if (i + 1 >= argc)
                return false;
            into = argv[++i];
            return true;
        };
        if (name == "-h" || name == "--help") {
            options.help = true;
        } else if (name == "--about") {
            options.about = true;
        } else if (name == "-s" || name == "--select") {
            if (!takeValue(options.selectText))
                return "option " + name + " needs a value X,Y,W,H";
            if (!ParseSelection(options.selectText, options.select))
                return "invalid selection '" + options.selectText
                       + "' (expected X,Y,W,H with W and H at least 1, e.g. 10,20,300,200)";
            options.hasSelection = true;
        } else if (name == "-f" || name == "--format") {
            std::string text;
            if (!takeValue(text))
                return "option " + name + " needs a format";
            options.format = CImageFiles::FormatOfName(text);
            // Unknown is also the value for "not given", so a misspelt name must stop here or it
            // would pass as no request at all.
            if (options.format == CImageFiles::Format::Unknown)
                return "unknown format '" + text + "' (expected png, jpg, tif, ppm or pgm)";
        } else if (name == "-p" || name == "--plugin") {
            // An empty path is refused because ModulePath would read it as "not given" and quietly
            // load another module.
            if (!takeValue(options.plugin) || options.plugin.empty())
                return "option " + name + " needs a module path";
        } else {
            return "unknown option '" + arg + "'";
        }
    }
    // Tested after the loop, so a bad option is still reported when --help or --about is present.
    if (options.help || options.about)
        return std::string();
    // No file gives "missing INPUT and OUTPUT", one file "missing OUTPUT", three or more "too many
    // arguments".
    if (options.files.size() != 2)
        return options.files.size() < 2
                   ? "missing " + std::string(options.files.empty() ? "INPUT and OUTPUT" : "OUTPUT")
                   : "too many arguments (expected INPUT OUTPUT)";
    return std::string();
}

// Asks the kernel for the running executable instead of using argv[0], which may be a bare name
// found through PATH. For /opt/x/semaro-host the result is /opt/x.
std::string ProgramFolder()
{
    std::vector<char> path(4096);
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    // Without a readable link the current folder is used.
    if (n <= 0)
        return ".";
    // readlink writes no terminating zero, so the length has to come from its return value.
    std::string self(path.data(), static_cast<size_t>(n));
    const size_t slash = self.find_last_of('/');
    return slash == std::string::npos ? "." : self.substr(0, slash);
}

// The option wins over SEMARO_PLUGIN, which wins over the program's folder. A variable that is set
// but empty counts as unset.
std::string ModulePath(const Options& options)
{
    if (!options.plugin.empty())
        return options.plugin;
    if (const char* fromEnvironment = std::getenv("SEMARO_PLUGIN"))
        if (*fromEnvironment)
            return fromEnvironment;
    return ProgramFolder() + "/" + kDefaultModuleName;
}

// Values not listed fall to "information", so the result is never null and can go straight to
// fprintf.
const char* IconName(int icon)
{
    switch (icon) {
    case SemaroIconWarning:
        return "warning";
    case SemaroIconCritical:
        return "critical";
    case SemaroIconQuestion:
        return "question";
    default:
        return "information";
    }
}

// Listener that LoadModule installs when there is no desktop. Each further line of a box's text is
// indented by four spaces, to line up with the first.
void PrintMessageBox(const CHostSimulator::MessageBoxRecord& box)
{
    std::string text;
    for (char c : box.text) {
        text += c;
        if (c == '\n')
            text += "    ";
    }
    std::fprintf(stderr, "%s: %s box \"%s\":\n    %s\n", kTool.program(), IconName(box.icon), box.title.c_str(),
                 text.c_str());
}

// A variable that is set but empty does not count as a desktop.
bool HasDesktop()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// On a desktop the user sees and answers the module's boxes; elsewhere
// nobody could, so they are printed.
bool LoadModule(CHostSimulator& host, const std::string& module)
{
    if (!host.load(module)) {
        kTool.complain("cannot load the filter module: " + host.loadError());
        return false;
    }
    // This program has no window to offer as the module's parent.
    host.setHostWindow(0);
    if (HasDesktop())
        host.restoreModuleMessageBoxes();
    else
        host.setMessageBoxListener(&PrintMessageBox);
    // A signal closes the module's windows as Cancel does.
    if (auto setCancel =
            reinterpret_cast<SemaroSetCancelDescriptorProc>(host.symbol(SEMARO_SET_CANCEL_DESCRIPTOR_SYMBOL)))
        setCancel(CInterrupt::WakeDescriptor());
    // Reached even if the module lacks the cancel symbol, which is optional; only a failed load is
    // an error.
    return true;
}

int RunAbout(const std::string& module)
{
    // About needs no image, so a tiny document fills the host's place for one.
    CHostSimulator host(CHostDocument(1, 1, 3, 8));
    if (!LoadModule(host, module))
        return CCommandTool::kExitBadInput;
    const int16_t result = host.about();
    if (result != noErr) {
        kTool.complain("the module's About failed (result " + std::to_string(result) + ")");
        return CCommandTool::kExitRunFailed;
    }
    return CCommandTool::kExitSuccess;
}

// What can be refused is refused before the module runs, cheapest first: the output's format and
// path, the image, the selection, the module. Writing comes last, so each earlier return leaves
// OUTPUT unwritten.
int RunFilter(const Options& options, const std::string& module)
{
    const std::string& input = options.files[0];
    const std::string& output = options.files[1];

    std::string error;
    CImageFiles::Format format;
    if (!CImageOutput::FormatFor(output, options.format, format, error) ||
        !CImageOutput::CheckPath({input}, output, error)) {
        kTool.complain(error);
        return CCommandTool::kExitBadInput;
    }
    CHostDocument document;
    CImageFiles::ReadOptions readOptions;
    // Passes on what the later run costs per pixel, so that memory is judged for the whole job and
    // not just for reading.
    readOptions.workBytesPerPixel = CHostSimulator::kRunBytesPerPixel;
    if (!CImageFiles::Read(input, document, error, readOptions)) {
        // An interrupted read fails as well, so this comes before the complaint; otherwise Ctrl-C
        // would be reported as a bad input file.
        if (CInterrupt::Requested())
            return kTool.interrupted(CImageOutput::NameOf(output));
        kTool.complain(error);
        return CCommandTool::kExitBadInput;
    }
    // A second check of the output, now that the image's contents are known: a CMYK image, for
    // example, can only go to TIFF.
    if (!CImageOutput::Check(document, {input}, output, format, error)) {
        kTool.complain(error);
        return CCommandTool::kExitBadInput;
    }

    // The document is moved from here on; the size checks and the final write go through
    // host.document().
    CHostSimulator host(std::move(document));
    if (options.hasSelection) {
        const long* s = options.select;
        const CHostDocument& doc = host.document();
        // The far edges are exclusive: in an image 300 wide, x 200 with width 100 fits exactly,
        // and x 201 does not.
        if (s[0] + s[2] > doc.width() || s[1] + s[3] > doc.height()) {
            kTool.complain("selection " + options.selectText + " lies outside the " + std::to_string(doc.width()) +
                           "x" + std::to_string(doc.height()) + " image");
            return CCommandTool::kExitBadInput;
        }
        host.setFilterRect(int(s[0]), int(s[1]), int(s[2]), int(s[3]));
    }
    if (!LoadModule(host, module))
        return CCommandTool::kExitBadInput;

    // Declared outside the block so that the second-signal guard ends with the run and is gone
    // before the output is written.
    int16_t result;
    {
        // A window that does not close at the first signal ends with a second.
        const CSecondInterrupt secondSignalEnds(std::string(kTool.program()) + ": interrupted again; " +
                                                CImageOutput::NameOf(output) + " not written");
        result = host.runFilter(kMaxSpace);
    }
    // Comes before the result is looked at: a signal closes the windows as Cancel does, which
    // would otherwise read as an ordinary cancel. Even a run that returned noErr is not written
    // after a signal.
    if (CInterrupt::Requested())
        return kTool.interrupted(CImageOutput::NameOf(output));
    if (result != noErr) {
        kTool.complain(std::string("the filter did not complete (result ") + std::to_string(result) +
                       (result == userCanceledErr ? ": cancelled or failed" : "") + "); " + output + " not written");
        return CCommandTool::kExitRunFailed;
    }
    return kTool.written(CImageOutput::Write(host.document(), output, format, CImageFiles::WriteOptions(), error),
                         CImageOutput::NameOf(output), error);
}

} // namespace

// Parses, settles the module path, then hands over to RunAbout or RunFilter, whose return value
// becomes the exit status.
int main(int argc, char** argv)
{
    // Done first, before the program allocates anything sizeable.
    CMemoryBudget::FitAllocatorToLimits();
    Options options;
    const std::string problem = ParseArguments(argc, argv, options);
    if (!problem.empty())
        return kTool.usageError(problem);
    // Help wins over --about and needs neither a module nor signal handling.
    if (options.help) {
        std::fputs(kUsage, stdout);
        return CCommandTool::kExitSuccess;
    }
    const std::string module = ModulePath(options);
    // A signal stops nothing midway; the output is then not written.
    CInterrupt::Install();
    return kTool.guarded([&] { return options.about ? RunAbout(module) : RunFilter(options, module); });
}
