// semaro: the enhancement from the command line.
#include "cli/CEnhancement.h"
#include "cli/CModeCatalog.h"
#include "cli/CProgressLine.h"
#include "Utility/CLoggerFile.h"
#include "Utility/Log.h"
#include "Utility/QtLogBridge.h"
#include "host/CHostDocument.h"
#include "host/CImageFiles.h"
#include "host/CImageOutput.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* const kProgram = "semaro";
constexpr int kExitSuccess = 0;
constexpr int kExitRunFailed = 1;
constexpr int kExitBadInput = 2;
constexpr int kExitInterrupted = 130;

const char* const kUsage = R"(Usage: semaro enhance [OPTION]... INPUT OUTPUT
       semaro modes
       semaro montage [--height H] [--gap G] OUTPUT IMAGE...
Enhance photographs with Semaro, from the command line.

enhance   runs the one-click enhancement of a mode on INPUT and writes the
          result to OUTPUT. Options:
  -m, --mode MODE     a factory preset (Automatic, AutomaticPro, Portrait,
                      PortraitPro, Landscape, LandscapePro, Macro, MacroPro,
                      AutoContrast, AutoLevels, AutoColor, AutoSaturation),
                      a mode name or number from 'semaro modes';
                      default Automatic
  -v, --value V       the slider of a single-filter mode, in the units and
                      range 'semaro modes' shows (e.g. --mode Temperature
                      --value 6500)
  -t, --threads N     use at most N threads (default: all cores)
  -q, --quiet         no progress line
modes     lists the modes with their numbers, and for the single-filter
          modes the slider and its range.
montage   puts images side by side (scaled to one height) into OUTPUT.

Images: PNG, JPEG, TIFF, PPM and PGM; grey, grey with alpha, RGB and RGBA,
8 or 16 bits. The output keeps the input's depth (as far as its format
can), its transparency and its colour profile, and follows the extension
of OUTPUT. OUTPUT appears only when the run succeeded; INPUT is never
changed. Ctrl-C stops a run and leaves no output.

A progress line goes to standard error when it is a terminal. Set
SEMARO_TMP_FILE to a path to get the engine's log there.

Exit status: 0 on success, 1 if the run failed, 2 for bad usage, a bad or
unwritable file, an unknown mode or a bad value, 130 when interrupted.
)";

void Complain(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
}

int UsageError(const std::string& message)
{
    Complain(message);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
    return kExitBadInput;
}

// Splits "--name=value" and takes a value from the next argument.
class CArguments
{
public:
    CArguments(int argc, char** argv, int first) : mArgs(argv + first, argv + argc) {}

    bool done() const { return mAt >= mArgs.size(); }
    const std::string& peek() const { return mArgs[mAt]; }
    std::string next() { return mArgs[mAt++]; }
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
    size_t mAt = 0;
};

struct SEnhanceOptions
{
    std::string mode = "Automatic";
    std::string value;
    bool hasValue = false;
    int threads = 0;
    bool quiet = false;
    std::vector<std::string> files;
};

std::string ParseEnhance(CArguments& args, SEnhanceOptions& options)
{
    bool optionsEnded = false;
    while (!args.done()) {
        const std::string arg = args.next();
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
        const bool hasInline = arg.compare(0, 2, "--") == 0 && equals != std::string::npos;
        if (hasInline) {
            name = arg.substr(0, equals);
            inlineValue = arg.substr(equals + 1);
        }
        if (name == "-m" || name == "--mode") {
            if (!args.value(inlineValue, hasInline, options.mode))
                return "option " + name + " needs a mode";
        } else if (name == "-v" || name == "--value") {
            if (!args.value(inlineValue, hasInline, options.value))
                return "option " + name + " needs a value";
            options.hasValue = true;
        } else if (name == "-t" || name == "--threads") {
            std::string text;
            if (!args.value(inlineValue, hasInline, text))
                return "option " + name + " needs a number of threads";
            char* end = nullptr;
            errno = 0;
            const long n = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || errno != 0 || n < 1 || n > 4096)
                return "invalid number of threads '" + text + "' (expected a whole number from 1 to 4096)";
            options.threads = static_cast<int>(n);
        } else if (name == "-q" || name == "--quiet") {
            options.quiet = true;
        } else {
            return "unknown option '" + arg + "'";
        }
    }
    if (options.files.size() != 2)
        return options.files.size() < 2
                   ? "missing " + std::string(options.files.empty() ? "INPUT and OUTPUT" : "OUTPUT")
                   : "too many arguments (expected INPUT OUTPUT)";
    return std::string();
}

int RunEnhance(CArguments& args)
{
    SEnhanceOptions options;
    const std::string problem = ParseEnhance(args, options);
    if (!problem.empty())
        return UsageError(problem);

    CEnhancement::Options run;
    const std::string paramsProblem =
        CModeCatalog::MakeParams(options.mode, options.hasValue ? &options.value : nullptr, run.params);
    if (!paramsProblem.empty()) {
        Complain(paramsProblem);
        return kExitBadInput;
    }
    run.threads = options.threads;

    const std::string& input = options.files[0];
    const std::string& output = options.files[1];
    CHostDocument document;
    std::string error;
    if (!CImageFiles::Read(input, document, error)) {
        Complain(input + ": " + error);
        return kExitBadInput;
    }
    if (document.mode() != CHostDocument::Mode::Grey && document.mode() != CHostDocument::Mode::Rgb) {
        Complain(input + ": " + CHostDocument::ModeName(document.mode()) +
                 " images are not supported; convert to RGB or grey first");
        return kExitBadInput;
    }
    if (document.channels() > document.colourChannels() + 1) {
        Complain(input + ": images with more than one extra channel are not supported");
        return kExitBadInput;
    }
    CImageFiles::Format format;
    if (!CImageOutput::Check(document, input, output, format, error)) {
        Complain(error);
        return kExitBadInput;
    }

    // The exchange writes a grey image back opaque; a file keeps its alpha.
    std::vector<uint16_t> greyAlpha;
    if (document.mode() == CHostDocument::Mode::Grey && document.hasAlpha())
        greyAlpha.assign(document.channel(1),
                         document.channel(1) + static_cast<size_t>(document.width()) * document.height());

    std::unique_ptr<CProgressLine> progress;
    if (!options.quiet && isatty(fileno(stderr)))
        progress = std::make_unique<CProgressLine>(stderr);
    run.progress = progress.get();

    const CEnhancement::Outcome outcome = CEnhancement::Run(document, run, error);
    progress.reset();
    if (outcome == CEnhancement::Outcome::Cancelled) {
        Complain("interrupted; " + output + " not written");
        return kExitInterrupted;
    }
    if (outcome != CEnhancement::Outcome::Done) {
        Complain(input + ": " + (error.empty() ? std::string("the enhancement failed") : error) + "; " + output +
                 " not written");
        return kExitRunFailed;
    }
    if (!greyAlpha.empty())
        std::copy(greyAlpha.begin(), greyAlpha.end(), document.channel(1));
    if (!CImageOutput::WriteAtomically(document, output, format, error)) {
        Complain(error);
        return kExitBadInput;
    }
    return kExitSuccess;
}

int RunModes()
{
    std::printf("%-4s %-20s %s\n", "No.", "Mode", "Notes");
    for (const CModeCatalog::Mode& m : CModeCatalog::All()) {
        std::string notes;
        if (!m.factoryPreset.empty())
            notes = "one-click, preset " + m.factoryPreset;
        const CUserParamsPhotoshop params(m.number);
        if (params.mSingleValue)
            notes = "single filter, --value: " + params.mSingleLabel + ", " + CModeCatalog::FormatValue(params.mSingleMin) +
                    " to " + CModeCatalog::FormatValue(params.mSingleMax) + " (default " +
                    CModeCatalog::FormatValue(params.mSingleToDisplay(*params.mSingleValue)) + ")";
        if (!m.runnable)
            notes = "plug-in window only";
        std::printf("%-4d %-20s %s\n", m.number, m.name.c_str(), notes.c_str());
    }
    return kExitSuccess;
}

int RunMontage(CArguments& args)
{
    int height = 300, gap = 8;
    std::vector<std::string> files;
    while (!args.done()) {
        const std::string arg = args.next();
        if (arg == "--height" || arg == "--gap") {
            if (args.done())
                return UsageError("option " + arg + " needs a number");
            const int n = std::atoi(args.next().c_str());
            if (n < (arg == "--gap" ? 0 : 16) || n > 10000)
                return UsageError("invalid " + arg.substr(2));
            (arg == "--height" ? height : gap) = n;
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() < 2)
        return UsageError("montage needs OUTPUT and at least one IMAGE");
    std::vector<QImage> images;
    int width = 0;
    for (size_t i = 1; i < files.size(); ++i) {
        QImageReader reader(QString::fromStdString(files[i]));
        QImage image = reader.read();
        if (image.isNull()) {
            Complain(files[i] + ": " + reader.errorString().toStdString());
            return kExitBadInput;
        }
        image = image.scaledToHeight(height, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
        width += image.width() + (images.empty() ? 0 : gap);
        images.push_back(image);
    }
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    int x = 0;
    for (const QImage& image : images) {
        painter.drawImage(x, 0, image);
        x += image.width() + gap;
    }
    painter.end();
    if (!sheet.save(QString::fromStdString(files[0]))) {
        Complain(files[0] + ": cannot write the image");
        return kExitBadInput;
    }
    return kExitSuccess;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return UsageError("missing command (enhance, modes or montage)");
    const std::string command = argv[1];
    if (command == "-h" || command == "--help" || command == "help") {
        std::fputs(kUsage, stdout);
        return kExitSuccess;
    }
    if (command == "--version") {
        std::puts("semaro 2.0");
        return kExitSuccess;
    }

    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    QCoreApplication::setOrganizationName("Norvane");
    QCoreApplication::setApplicationName("Semaro");
    // The toolkit's warnings (a photo's odd colour profile, say) belong in
    // the log, not among the command's messages.
    InstallQtMessageHandler();
    if (const char* logPath = std::getenv("SEMARO_TMP_FILE"))
        if (*logPath) {
            SetLogger(new CLoggerFile(logPath));
            SetLogLevel(4);
        }

    CArguments args(argc, argv, 2);
    if (command == "enhance") {
        CEnhancement::CancelOnInterrupt();
        return RunEnhance(args);
    }
    if (command == "modes")
        return RunModes();
    if (command == "montage")
        return RunMontage(args);
    return UsageError("unknown command '" + command + "' (expected enhance, modes or montage)");
}
