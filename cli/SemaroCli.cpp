// semaro: the enhancement from the command line.
#include "cli/CEnhancement.h"
#include "cli/CFolderRun.h"
#include "params/CModeCatalog.h"
#include "cli/CMontage.h"
#include "cli/CProgressLine.h"
#include "cli/CStoredRuns.h"
#include "Utility/CLoggerFile.h"
#include "Utility/Log.h"
#include "Utility/QtLogBridge.h"
#include "host/CCommandTool.h"
#include "host/CHostDocument.h"
#include "host/CImageFiles.h"
#include "host/CImageOutput.h"
#include "host/CImageSource.h"
#include "host/CInterrupt.h"
#include "host/CMemoryBudget.h"
#include "platform/CSettingsFileGuard.h"

#include <QCoreApplication>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

const CCommandTool kTool("semaro");

// The ranges and defaults in this text are written out by hand: a change to the limits in
// ParseEnhance or to the initial values in SEnhanceOptions has to be made here too.
const char* const kUsage = R"(Usage: semaro enhance [OPTION]... INPUT OUTPUT
       semaro enhance [OPTION]... --output-dir DIR INPUT...
       semaro modes
       semaro presets [--settings FILE]
       semaro montage [--height H] [--gap G] [--no-sync] OUTPUT IMAGE...
Enhance photographs with Semaro, from the command line.

enhance   runs the one-click enhancement of a mode on INPUT and writes the
          result to OUTPUT, or on every INPUT into the folder DIR. Options:
  -m, --mode MODE     a factory preset (Automatic, AutomaticPro, Portrait,
                      PortraitPro, Landscape, LandscapePro, Macro, MacroPro,
                      AutoContrast, AutoLevels, AutoColor, AutoSaturation),
                      a mode name or number from 'semaro modes';
                      default Automatic. Advanced, Adjustments and Smart
                      Levels run their window's controls as it opens
  -v, --value V       the slider of a single-filter mode, in the units and
                      range 'semaro modes' shows (e.g. --mode Temperature
                      --value 6500)
  -p, --preset NAME   a preset of the Advanced mode stored by the plug-in
                      (yours or a factory one), run as its window runs it
  -b, --batch         what the plug-in's batch mode would repeat: the last
                      confirmed operation with its settings, a Final Touch
                      included
  -s, --settings FILE the plug-in's settings file to read presets and batch
                      mode from (default: the plug-in's own)
  -o, --output-dir DIR  write each INPUT into DIR (made if missing) under
                      its own name; a file that fails is named and passed
                      over
  -f, --format FMT    the output format: png, jpg, tif or ppm (for OUTPUT
                      '-', or in place of each name's own with --output-dir)
      --quality N     JPEG quality, 1 to 100 (default 92)
      --sampling S    JPEG chroma resolution: 444, 422 or 420 (default:
                      the JPEG input's own, else 420)
      --compression C  TIFF compression: none, lzw or deflate (default:
                      the TIFF input's own, else lzw)
      --png-level N   PNG compression level, 0 (uncompressed) to 9
                      (default 6)
  -j, --jobs N        with --output-dir, at most N files at a time
                      (default: as many as the cores and the memory allow)
  -t, --threads N     use at most N threads (default: all cores; with
                      --output-dir, for each file, the cores shared among
                      the files in flight)
  -q, --quiet         no progress line
      --no-sync       do not wait for each output to reach the disk (for a
                      RAM disk, or outputs that can be made again)
modes     lists the modes with their numbers, and for the single-filter
          modes the slider and its range.
presets   lists the stored presets by mode, and what batch mode repeats.
montage   puts images side by side (scaled to one height) into OUTPUT.

Images: PNG, JPEG, TIFF, PPM and PGM; grey, grey with alpha, RGB and RGBA,
8 or 16 bits. The output keeps the input's depth (as far as its format
can), its transparency, its colour profile and its Exif data (with the
orientation), and follows the extension of OUTPUT. INPUT '-' reads
standard input (any of the formats), OUTPUT '-' writes standard output
(give --format); named pipes work the same way. OUTPUT appears only when
the run succeeded, whole and on the disk; an input is never overwritten.
Ctrl-C stops a run and leaves no output, also while it waits for a pipe.

Refused before any work: a file that ends early or holds less than its
header declares, an image larger than 32767 pixels on a side, with more
than 5 channels, or needing more memory than the machine (or the
process's limit) has.

A progress line goes to standard error when it is a terminal. Set
SEMARO_TMP_FILE to a path to get the engine's log there.

Exit status: 0 on success, 1 if the run failed (with --output-dir: if any
file failed), 2 for bad usage, a bad or unwritable file, an unknown mode or
a bad value, 130 when interrupted.
)";

// Splits "--name=value" and takes a value from the next argument.
class CArguments
{
public:
    // first is the index in argv of the first argument to keep; main passes 2 to skip the program
    // and the command. With no arguments after the command the range is empty and done() is true
    // at once.
    CArguments(int argc, char** argv, int first) : mArgs(argv + first, argv + argc) {}

    bool done() const { return mAt >= mArgs.size(); }
    // Neither peek nor next checks the position: call done() first.
    const std::string& peek() const { return mArgs[mAt]; }
    std::string next() { return mArgs[mAt++]; }
    // An inline value wins even when it is empty, as in "--value=", and uses up no argument.
    // Otherwise the next argument is taken as it stands, also when it begins with a dash, so
    // "--value -5" works. With nothing left the result is false and into keeps its old content.
    bool value(const std::string& inlineValue, bool hasInline, std::string& into)
    {
        if (hasInline) {
            into = inlineValue;
            return true;
        }
        if (done())
            return false;
        into = next();
        return true;
    }

private:
    std::vector<std::string> mArgs;
    // Index of the next argument to hand out; it only moves forward.
    size_t mAt = 0;
};

// The defaults here are what a run gets without options. The has... flags tell an option that was
// given from one left at its default, which the checks at the end of ParseEnhance depend on.
struct SEnhanceOptions
{
    std::string mode = "Automatic";
    // Set by --mode alone, so that the default mode does not count as a choice against --preset or
    // --batch.
    bool hasMode = false;
    std::string value;
    bool hasValue = false;
    std::string preset;
    bool hasPreset = false;
    bool batch = false;
    std::string settings;
    // 0 means that no number was given; the option itself accepts only 1 to 4096, so 0 cannot come
    // from the command line.
    int threads = 0;
    bool quiet = false;
    bool sync = true;
    std::string outputDir;
    bool hasOutputDir = false;
    CImageFiles::Format format = CImageFiles::Format::Unknown;
    int quality = CImageFiles::kDefaultJpegQuality;
    CHostDocument::Sampling sampling = CHostDocument::Sampling::Unknown;
    CHostDocument::Compression compression = CHostDocument::Compression::Unknown;
    int pngLevel = CImageFiles::kDefaultPngLevel;
    int jobs = 0;
    uint64_t memoryLimit = 0; // what the run may take; 0: what the system allows
    std::vector<std::string> files;
};

// What each file's run of a folder gets of the options.
std::vector<std::string> FileRunArguments(const SEnhanceOptions& options)
{
    // The quality and the PNG level are always passed on. The sampling and the compression are
    // passed only when set, so that a file's run otherwise applies its own default. The output
    // format, the threads and the memory are not among these arguments: RunFolder gives them to
    // CFolderRun separately.
    std::vector<std::string> args = {"--quality", std::to_string(options.quality), "--png-level",
                                     std::to_string(options.pngLevel)};
    // ParseEnhance lets through at most one of the three choices. The last branch also passes on a
    // mode that was never given, by its default name.
    if (options.hasPreset)
        args.insert(args.end(), {"--preset", options.preset});
    else if (options.batch)
        args.push_back("--batch");
    else
        args.insert(args.end(), {"--mode", options.mode});
    if (!options.settings.empty())
        args.insert(args.end(), {"--settings", options.settings});
    if (options.hasValue)
        args.insert(args.end(), {"--value", options.value});
    if (options.sampling != CHostDocument::Sampling::Unknown)
        args.insert(args.end(), {"--sampling", CImageFiles::NameOf(options.sampling)});
    if (options.compression != CHostDocument::Compression::Unknown)
        args.insert(args.end(), {"--compression", CImageFiles::NameOf(options.compression)});
    if (!options.sync)
        args.push_back("--no-sync");
    return args;
}

CImageFiles::WriteOptions WriteOptionsOf(const SEnhanceOptions& options)
{
    // A sampling or compression that was not given goes on as Unknown, while the quality and the
    // PNG level always hold a number.
    CImageFiles::WriteOptions write;
    write.jpegQuality = options.quality;
    write.jpegSampling = options.sampling;
    write.tiffCompression = options.compression;
    write.pngLevel = options.pngLevel;
    return write;
}

// A whole number from min to max, or false.
bool ParseNumber(const std::string& text, long min, long max, long& value)
{
    // strtol sets errno on overflow but does not clear it, hence the reset. In "12x" it stops at
    // the x, so end is not at the terminator and the text is refused. An empty text would leave
    // end at the terminator, hence its own test. value is written even when the result is false,
    // so use it only after true.
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && errno == 0 && value >= min && value <= max;
}

std::string ParseEnhance(CArguments& args, SEnhanceOptions& options)
{
    // Returns the first problem found, or an empty text. The options may be partly filled when
    // there is a problem. An option given twice keeps its last value.
    bool optionsEnded = false;
    while (!args.done()) {
        const std::string arg = args.next();
        // A lone "-" stands for a standard stream and so counts as a file, as does an empty
        // argument. After "--" a name that begins with a dash is a file too.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            options.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg, inlineValue;
        const size_t equals = arg.find('=');
        // Only long options are split, at their first equals sign: "--preset=a=b" gives the name
        // "--preset" and the value "a=b". A short form such as "-m=Macro" stays whole and ends as
        // an unknown option.
        const bool hasInline = arg.compare(0, 2, "--") == 0 && equals != std::string::npos;
        if (hasInline) {
            name = arg.substr(0, equals);
            inlineValue = arg.substr(equals + 1);
        }
        if (name == "-m" || name == "--mode") {
            if (!args.value(inlineValue, hasInline, options.mode))
                return "option " + name + " needs a mode";
            options.hasMode = true;
        } else if (name == "-p" || name == "--preset") {
            // "--preset=" would pass as a value that was given, so the empty name is refused here.
            if (!args.value(inlineValue, hasInline, options.preset) || options.preset.empty())
                return "option " + name + " needs a preset name";
            options.hasPreset = true;
        } else if (name == "-b" || name == "--batch") {
            options.batch = true;
        } else if (name == "-s" || name == "--settings") {
            if (!args.value(inlineValue, hasInline, options.settings) || options.settings.empty())
                return "option " + name + " needs a file";
        } else if (name == "-v" || name == "--value") {
            if (!args.value(inlineValue, hasInline, options.value))
                return "option " + name + " needs a value";
            options.hasValue = true;
        } else if (name == "-t" || name == "--threads") {
            std::string text;
            long n = 0;
            if (!args.value(inlineValue, hasInline, text))
                return "option " + name + " needs a number of threads";
            if (!ParseNumber(text, 1, 4096, n))
                return "invalid number of threads '" + text + "' (expected a whole number from 1 to 4096)";
            // The range just checked keeps the number well within an int.
            options.threads = static_cast<int>(n);
        } else if (name == "-q" || name == "--quiet") {
            options.quiet = true;
        } else if (name == "--no-sync") {
            options.sync = false;
        } else if (name == "-o" || name == "--output-dir") {
            if (!args.value(inlineValue, hasInline, options.outputDir) || options.outputDir.empty())
                return "option " + name + " needs a folder";
            options.hasOutputDir = true;
        } else if (name == "-f" || name == "--format") {
            std::string text;
            if (!args.value(inlineValue, hasInline, text))
                return "option " + name + " needs a format";
            // Unknown is also the value for "no format given", so a name that is not recognised
            // has to be refused here or it would pass silently as the default.
            options.format = CImageFiles::FormatOfName(text);
            if (options.format == CImageFiles::Format::Unknown)
                return "unknown format '" + text + "' (expected png, jpg, tif or ppm)";
        } else if (name == "--quality") {
            std::string text;
            long n = 0;
            if (!args.value(inlineValue, hasInline, text))
                return "option " + name + " needs a number";
            if (!ParseNumber(text, 1, 100, n))
                return "invalid quality '" + text + "' (expected a whole number from 1 to 100)";
            options.quality = static_cast<int>(n);
        } else if (name == "--sampling") {
            std::string text;
            if (!args.value(inlineValue, hasInline, text))
                return "option " + name + " needs a chroma resolution";
            // As with the format, Unknown would later read as "not given", so it must not get past
            // this point.
            options.sampling = CImageFiles::SamplingOfName(text);
            if (options.sampling == CHostDocument::Sampling::Unknown)
                return "unknown chroma resolution '" + text + "' (expected 444, 422 or 420)";
        } else if (name == "--compression") {
            std::string text;
            if (!args.value(inlineValue, hasInline, text))
                return "option " + name + " needs a compression";
            options.compression = CImageFiles::CompressionOfName(text);
            if (options.compression == CHostDocument::Compression::Unknown)
                return "unknown compression '" + text + "' (expected none, lzw or deflate)";
        } else if (name == "--png-level") {
            std::string text;
            long n = 0;
            if (!args.value(inlineValue, hasInline, text))
                return "option " + name + " needs a number";
            if (!ParseNumber(text, 0, 9, n))
                return "invalid PNG level '" + text + "' (expected a whole number from 0 to 9)";
            options.pngLevel = static_cast<int>(n);
        } else if (name == "-j" || name == "--jobs") {
            std::string text;
            long n = 0;
            if (!args.value(inlineValue, hasInline, text))
                return "option " + name + " needs a number of files";
            if (!ParseNumber(text, 1, 4096, n))
                return "invalid number of jobs '" + text + "' (expected a whole number from 1 to 4096)";
            options.jobs = static_cast<int>(n);
        } else if (name == "--memory-limit") {
            // Not for users: the folder run gives each file's run its share.
            std::string text;
            long n = 0;
            // 0 is refused because it stands for "no share given" in the options. The upper bound
            // is that of long, the type ParseNumber works in.
            if (!args.value(inlineValue, hasInline, text) || !ParseNumber(text, 1, LONG_MAX, n))
                return "option " + name + " needs a number of bytes";
            options.memoryLimit = static_cast<uint64_t>(n);
        } else {
            return "unknown option '" + arg + "'";
        }
    }
    // Counts the kinds of choice, not their occurrences: "--mode Macro --mode Portrait" counts
    // once and runs Portrait, while "--mode Macro --batch" counts two and is refused.
    if (int(options.hasMode) + int(options.hasPreset) + int(options.batch) > 1)
        return "--mode, --preset and --batch each choose the run: give one of them";
    if (options.hasValue && (options.hasPreset || options.batch))
        return "--value applies to a single-filter --mode, not to --preset or --batch";
    // With a folder each file argument is an input, and one is enough. Without it there must be
    // exactly two, which RunOne relies on when it indexes them.
    if (options.hasOutputDir)
        return options.files.empty() ? "missing INPUT (the files to write into " + options.outputDir + ")"
                                     : std::string();
    if (options.files.size() != 2)
        return options.files.size() < 2
                   ? "missing " + std::string(options.files.empty() ? "INPUT and OUTPUT" : "OUTPUT")
                   : "too many arguments (expected INPUT OUTPUT, or --output-dir DIR INPUT...)";
    return std::string();
}

// Enhances one file in this process. The checks go from cheap to costly: names and formats before
// the image is read, the image itself before the engine runs, so that a refusal comes before the
// long work. Expects exactly two entries in options.files.
int RunOne(const SEnhanceOptions& options, CEnhancement::Options& run)
{
    const std::string& input = options.files[0];
    const std::string& output = options.files[1];
    const std::string outputName = CImageOutput::NameOf(output);
    std::string error;
    CImageFiles::Format format;
    // The format is settled first, and the path is checked only if that succeeded; error holds the
    // text of whichever failed.
    if (!CImageOutput::FormatFor(output, options.format, format, error) ||
        !CImageOutput::CheckPath({input}, output, error)) {
        kTool.complain(error);
        return CCommandTool::kExitBadInput;
    }
    CHostDocument document;
    // With a share of 4 GiB and 3 GiB available the limit becomes 3 GiB. Without a share it stays
    // 0. The work bytes per pixel let the reader count what the enhancement needs as well as the
    // image.
    CImageFiles::ReadOptions readOptions;
    readOptions.workBytesPerPixel = CEnhancement::kRunBytesPerPixel;
    // A share of the memory is at most what the system still has.
    readOptions.memoryLimit = options.memoryLimit ? std::min(options.memoryLimit, CMemoryBudget::Available()) : 0;
    if (!CImageFiles::Read(input, document, error, readOptions)) {
        // A read that was stopped by a signal also returns false, so the interrupt is asked about
        // first; otherwise Ctrl-C would be reported as a bad file with the wrong exit status.
        if (CInterrupt::Requested())
            return kTool.interrupted(outputName);
        kTool.complain(error);
        return CCommandTool::kExitBadInput;
    }
    if (!CEnhancement::CanEnhance(document, CImageSource::NameOf(input), error) ||
        !CImageOutput::Check(document, {input}, output, format, error)) {
        kTool.complain(error);
        return CCommandTool::kExitBadInput;
    }

    // Stays null when standard error is not a terminal or --quiet was given: the line is rewritten
    // with terminal control codes, which would only litter a log file or a pipe.
    std::unique_ptr<CProgressLine> progress;
    if (!options.quiet && isatty(fileno(stderr)))
        progress = std::make_unique<CProgressLine>(stderr);
    run.progress = progress.get();
    const CEnhancement::Outcome outcome = CEnhancement::Run(document, run, error);
    // Destroying the line erases it from the terminal, so this comes before the messages below.
    // The run options hold only a plain pointer to it, which is cleared next so that it does not
    // dangle.
    progress.reset();
    run.progress = nullptr;
    if (outcome == CEnhancement::Outcome::Cancelled)
        return kTool.interrupted(outputName);
    if (outcome != CEnhancement::Outcome::Done) {
        // The engine may fail without a text of its own, in which case a general one takes its
        // place.
        kTool.complain(CImageSource::NameOf(input) + ": " +
                       (error.empty() ? std::string("the enhancement failed") : error) + "; " + outputName +
                       " not written");
        return CCommandTool::kExitRunFailed;
    }
    const CImageFiles::WriteOptions writeOptions = WriteOptionsOf(options);
    return kTool.written(CImageOutput::Write(document, output, format, writeOptions, error), outputName, error);
}

// Takes only the thread count from run. The parameters that RunEnhance has put there are not used
// for the files, as each file's run builds its own from the arguments; building them beforehand
// means that a bad mode, preset or value is refused once, before any file is started.
int RunFolder(const SEnhanceOptions& options, CEnhancement::Options& run)
{
    std::vector<CFolderRun::Job> jobs;
    std::string error;
    // Planning covers the whole list, so one bad name stops the batch before a file is written.
    if (!CFolderRun::Plan(options.files, options.outputDir, options.format, jobs, error)) {
        kTool.complain(error);
        return CCommandTool::kExitBadInput;
    }
    std::unique_ptr<CProgressLine> progress;
    if (!options.quiet && isatty(fileno(stderr)))
        progress = std::make_unique<CProgressLine>(stderr);
    CFolderRun::Options folder;
    folder.arguments = FileRunArguments(options);
    folder.threads = run.threads;
    folder.jobs = options.jobs;
    folder.memory = options.memoryLimit;
    folder.progress = progress.get();
    // The callback keeps a plain pointer, which stays valid because progress lives until this
    // function returns, after Run has ended.
    CProgressLine* line = progress.get();
    folder.complain = [line](const std::string& message) {
        // Without this a message would start in the middle of the progress line. Clearing also
        // forgets the text shown, so the next update draws the line again even if it has not
        // changed.
        if (line)
            line->clear();
        kTool.complain(message);
    };
    switch (CFolderRun::Run(jobs, folder)) {
    case CFolderRun::Outcome::AllWritten:
        return CCommandTool::kExitSuccess;
    case CFolderRun::Outcome::SomeFailed:
        return CCommandTool::kExitRunFailed;
    case CFolderRun::Outcome::Interrupted:
        // Leaves the switch for the interrupted message and exit status below; the other outcomes
        // have returned by then.
        break;
    }
    kTool.complain("interrupted; the files written so far are whole, the others were not written");
    return CCommandTool::kExitInterrupted;
}

int RunEnhance(CArguments& args)
{
    SEnhanceOptions options;
    const std::string problem = ParseEnhance(args, options);
    if (!problem.empty())
        return kTool.usageError(problem);

    CEnhancement::Options run;
    // Has to come first: the preset and batch calls read from the settings file chosen here. It is
    // also called with an empty path, which selects the plug-in's own file.
    std::string paramsProblem = CStoredRuns::UseSettingsFile(options.settings);
    if (paramsProblem.empty()) {
        // Each branch fills run.params or returns a problem. The value goes to MakeParams as a
        // pointer, so that null means "not given" and an empty text remains a value to be judged.
        if (options.hasPreset)
            paramsProblem = CStoredRuns::MakePreset(options.preset, run);
        else if (options.batch)
            paramsProblem = CStoredRuns::MakeBatch(run);
        else
            paramsProblem =
                CModeCatalog::MakeParams(options.mode, options.hasValue ? &options.value : nullptr, run.params);
    }
    if (!paramsProblem.empty()) {
        kTool.complain(paramsProblem);
        return CCommandTool::kExitBadInput;
    }
    run.threads = options.threads;
    // Acts on this process only; for a folder the files' runs get --no-sync through
    // FileRunArguments.
    CImageOutput::SetSync(options.sync);
    return options.hasOutputDir ? RunFolder(options, run) : RunOne(options, run);
}

int RunModes()
{
    std::printf("%-4s %-20s %s\n", "No.", "Mode", "Notes");
    for (const CModeCatalog::Mode& m : CModeCatalog::All()) {
        // The tests below run from general to specific and a later one replaces the note of an
        // earlier one, so their order matters: a mode that cannot be run says so whatever else
        // applies to it.
        std::string notes;
        if (!m.factoryPreset.empty())
            notes = "one-click, preset " + m.factoryPreset;
        const CUserParamsPhotoshop params(m.number);
        // Freshly built parameters hold the mode's defaults. The pointer is set for a mode with a
        // single slider, and the value behind it is converted to the units shown to the user
        // before it is printed as the default.
        if (params.mSingleValue)
            notes = "single filter, --value: " + params.mSingleLabel + ", " + CModeCatalog::FormatValue(params.mSingleMin) +
                    " to " + CModeCatalog::FormatValue(params.mSingleMax) + " (default " +
                    CModeCatalog::FormatValue(params.mSingleToDisplay(*params.mSingleValue)) + ")";
        if (m.kind == CModeCatalog::EKind::Pane)
            notes = m.number == GUIMode_Advanced ? "its window's controls as it opens (preset Automatic)"
                                                 : "its window's controls as it opens";
        if (!m.runnable) {
            // The reason ends with what the command line offers instead.
            const size_t instead = m.whyNot.rfind("; use ");
            // The offset of 2 skips the semicolon and the space: a reason ending in "; use
            // --batch" is shown as "(use --batch)". Without such an ending the note has no
            // brackets.
            notes = "plug-in window only" +
                    (instead == std::string::npos ? std::string() : " (" + m.whyNot.substr(instead + 2) + ")");
        }
        std::printf("%-4d %-20s %s\n", m.number, m.name.c_str(), notes.c_str());
    }
    return CCommandTool::kExitSuccess;
}

int RunPresets(CArguments& args)
{
    std::string settings;
    while (!args.done()) {
        // The file may follow as the next argument or after an equals sign; 11 is the length of
        // "--settings=", so "--settings=a.ini" gives "a.ini". The last one given wins.
        const std::string arg = args.next();
        if ((arg == "-s" || arg == "--settings") && !args.done())
            settings = args.next();
        else if (arg.compare(0, 11, "--settings=") == 0)
            settings = arg.substr(11);
        else
            return kTool.usageError("unknown argument '" + arg + "' (expected --settings FILE)");
    }
    // Called even when no file was named, and before Listing, which reads the store set up here.
    const std::string problem = CStoredRuns::UseSettingsFile(settings);
    if (!problem.empty()) {
        kTool.complain(problem);
        return CCommandTool::kExitBadInput;
    }
    std::fputs(CStoredRuns::Listing().c_str(), stdout);
    return CCommandTool::kExitSuccess;
}

// The first argument that is not an option is the output and the rest are the images, in the order
// they will stand on the sheet. Options may come anywhere between them.
int RunMontage(CArguments& args)
{
    CMontage::Options options;
    std::vector<std::string> files;
    while (!args.done()) {
        const std::string arg = args.next();
        if (arg == "--height" || arg == "--gap") {
            if (args.done())
                return kTool.usageError("option " + arg + " needs a number");
            long n = 0;
            // The gap may be 0 to 10000 and the height 16 to 10000. The lower bound keeps the
            // height above zero, and the number fits an int for the assignment that follows.
            if (!ParseNumber(args.next(), arg == "--gap" ? 0 : 16, 10000, n))
                return kTool.usageError("invalid " + arg.substr(2));
            (arg == "--height" ? options.height : options.gap) = static_cast<int>(n);
        } else if (arg == "--no-sync") {
            CImageOutput::SetSync(false);
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() < 2)
        return kTool.usageError("montage needs OUTPUT and at least one IMAGE");
    // The count was checked above, so the output exists and the list of images has at least one
    // entry.
    const std::string output = files[0];
    const std::vector<std::string> images(files.begin() + 1, files.end());
    std::string error;
    CImageFiles::Format format;
    // There is no format option here, so Unknown is passed and the output's name has to settle it.
    // Both checks come before an image is read.
    if (!CImageOutput::FormatFor(output, CImageFiles::Format::Unknown, format, error) ||
        !CImageOutput::CheckPath(images, output, error)) {
        kTool.complain(error);
        return CCommandTool::kExitBadInput;
    }
    CHostDocument sheet;
    if (!CMontage::Make(images, options, sheet, error)) {
        // Make also returns false after a signal; asking here gives that case its own report and
        // exit status instead of those of a bad file.
        if (CInterrupt::Requested())
            return kTool.interrupted(output);
        kTool.complain(error);
        return CCommandTool::kExitBadInput;
    }
    return kTool.written(CImageOutput::Write(sheet, output, format, CImageFiles::WriteOptions(), error), output, error);
}

} // namespace

// The setup is done in an order that matters: the allocator, the Qt application and its names, the
// settings check, then the log, and only after these the command. An unknown command is therefore
// reported last.
int main(int argc, char** argv)
{
    if (argc < 2)
        return kTool.usageError("missing command (enhance, modes, presets or montage)");
    const std::string command = argv[1];
    // Help and the version are answered before Qt, the settings or the log are touched, so they
    // work even where those have problems.
    if (command == "-h" || command == "--help" || command == "help") {
        std::fputs(kUsage, stdout);
        return CCommandTool::kExitSuccess;
    }
    if (command == "--version") {
        std::puts("semaro 2.0");
        return CCommandTool::kExitSuccess;
    }

    CMemoryBudget::FitAllocatorToLimits();
    // Qt is shown the program name alone, so it does not take any of the command's arguments for
    // its own. It keeps a reference to this count, which must therefore live as long as app.
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    // QSettings derives its default location from these two names, so they are set before the
    // settings are first looked at; changing either would point it at another file.
    QCoreApplication::setOrganizationName("Norvane");
    QCoreApplication::setApplicationName("Semaro");
    // The engine reads its debugging switches from the settings.
    for (const std::string& problem : CSettingsFileGuard::Check())
        kTool.complain(problem);
    // The toolkit's warnings (a photo's odd colour profile, say) belong in
    // the log, not among the command's messages.
    InstallQtMessageHandler();
    // An unset variable and an empty one both mean no log.
    if (const char* logPath = std::getenv("SEMARO_TMP_FILE"))
        if (*logPath) {
            // Handed to SetLogger and not deleted in this function, since messages may arrive
            // until the process ends. A log that cannot be opened is reported, but the command
            // still runs.
            auto* logger = new CLoggerFile(logPath);
            if (!logger->isOpen())
                kTool.complain("no log: " + logger->openError());
            SetLogger(logger);
            SetLogLevel(4);
        }

    CArguments args(argc, argv, 2);
    // modes and presets return before the interrupt handling is installed; they write no image
    // that a signal could cut short.
    if (command == "modes")
        return RunModes();
    if (command == "presets")
        return kTool.guarded([&] { return RunPresets(args); });
    // A signal stops the work at its next check; nothing is written after it.
    CInterrupt::Install();
    if (command == "enhance")
        return kTool.guarded([&] { return RunEnhance(args); });
    if (command == "montage")
        return kTool.guarded([&] { return RunMontage(args); });
    return kTool.usageError("unknown command '" + command + "' (expected enhance, modes, presets or montage)");
}
