// semaro-bench: speed and memory of the engine and of the semaro command.
//
// Every figure is the median of several runs, in milliseconds and megapixels
// per second, and also as a ratio to the step floor F: one step that reads
// the three planes of the image, writes three new planes and copies them
// back, measured in the same run at the same thread count.
#include "Core/CThreadedCore_Semaro.h"
#include "Core/CUnattendedRun.h"
#include "Library/Utility/CARGBPlaneProxyDirect.h"
#include "SemaroCore/Filters/IFilter.h"
#include "Utility/CARGBPlane.h"
#include "Utility/CGenericEx.h"
#include "Utility/ILogger.h"
#include "Utility/Log.h"

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct SOptions
{
    int runs = 5;
    double megapixels = 24;
    bool filters = true;
    bool modes = true;
    bool threads = true;
    bool scaling = true;
    bool command = true;
    std::string semaro;   // the semaro executable
};

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Copies an RGB888 image into a new plane.
std::unique_ptr<CARGBPlane> planeFromImage(const QImage& image, const char* name)
{
    const int width = image.width(), height = image.height();
    auto plane = std::make_unique<CARGBPlane>(width, height, name);
    for (int y = 0; y < height; ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(width) * y + x;
            plane->mRed[i] = row[3 * x];
            plane->mGreen[i] = row[3 * x + 1];
            plane->mBlue[i] = row[3 * x + 2];
        }
    }
    plane->mColorMode = 1;
    return plane;
}

// The 3:2 size of the megapixels asked for.
void sizeFor(double megapixels, int& width, int& height)
{
    width = static_cast<int>(std::sqrt(megapixels * 1e6 * 1.5));
    height = static_cast<int>(width / 1.5);
}

// The photo at the size asked for, resampled from a sample photo (3:2): very
// smooth, so several filters find little to do.
std::unique_ptr<CARGBPlane> makeResampledPhoto(double megapixels)
{
    QImage source(SEMARO_EXAMPLES_DIR "/coffee.png");
    int width = 0, height = 0;
    sizeFor(megapixels, width, height);
    return planeFromImage(
        source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888),
        "bench photo");
}

// SplitMix64: a small generator whose sequence is the same on every machine.
class CSplitMix
{
public:
    explicit CSplitMix(uint64_t seed) : mState(seed) {}
    uint64_t next()
    {
        uint64_t z = (mState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

private:
    uint64_t mState;
};

constexpr uint64_t kNoiseSeed = 0x5E4A40ull;

// Camera-like noise of about one level: the sum of twelve uniform 16-bit
// numbers (Irwin-Hall, standard deviation 1 in units of 65536), rounded to
// a whole level. Integer arithmetic only, so the bits never vary.
int noiseLevel(CSplitMix& random)
{
    int64_t sum = 0;
    for (int k = 0; k < 3; ++k) {
        const uint64_t bits = random.next();
        sum += static_cast<int64_t>(bits & 0xFFFF) + static_cast<int64_t>((bits >> 16) & 0xFFFF) +
               static_cast<int64_t>((bits >> 32) & 0xFFFF) + static_cast<int64_t>(bits >> 48);
    }
    const int64_t twice = 2 * sum - 12 * 65535;   // twice the distance from the mean
    return static_cast<int>((twice + (twice >= 0 ? 65536 : -65536)) / 131072);
}

// A photo that looks like a camera's: the bundled sample photos at their own
// resolution, in horizontal strips (one photo repeated along each strip, the
// photos in turn), with Gaussian-like noise of about one level. Every row
// draws its noise from its own seeded generator, so the result is the same
// for every run and thread count.
std::unique_ptr<CARGBPlane> makeTiledPhoto(double megapixels)
{
    std::vector<QImage> tiles;
    for (const char* name : {"coffee.png", "astronaut.png", "chelsea.png", "rocket.jpg", "camera.png"}) {
        QImage tile(QString(SEMARO_EXAMPLES_DIR "/") + name);
        if (!tile.isNull())
            tiles.push_back(tile.convertToFormat(QImage::Format_RGB888));
    }
    if (tiles.empty())
        return makeResampledPhoto(megapixels);
    int width = 0, height = 0;
    sizeFor(megapixels, width, height);
    // The strip of every row and its first row.
    std::vector<int> stripOf(height), rowInStrip(height);
    for (int y = 0, strip = 0; y < height; ++strip) {
        const int h = tiles[strip % tiles.size()].height();
        for (int r = 0; r < h && y < height; ++r, ++y) {
            stripOf[y] = strip % static_cast<int>(tiles.size());
            rowInStrip[y] = r;
        }
    }
    auto plane = std::make_unique<CARGBPlane>(width, height, "bench photo");
    plane->mColorMode = 1;
    tbb::parallel_for(0, height, [&](int y) {
        const QImage& tile = tiles[stripOf[y]];
        const uchar* row = tile.constScanLine(rowInStrip[y]);
        CSplitMix random(kNoiseSeed ^ (static_cast<uint64_t>(y) * 0xD1B54A32D192ED03ull));
        const size_t base = static_cast<size_t>(width) * y;
        uint8_t* channels[3] = {plane->mRed + base, plane->mGreen + base, plane->mBlue + base};
        for (int x = 0; x < width; ++x) {
            const int tx = x % tile.width();
            for (int c = 0; c < 3; ++c)
                channels[c][x] = static_cast<uint8_t>(std::clamp(row[3 * tx + c] + noiseLevel(random), 0, 255));
        }
    });
    return plane;
}

// Any photo file at its own size.
std::unique_ptr<CARGBPlane> loadPhoto(const std::string& path)
{
    const QImage image(QString::fromStdString(path));
    if (image.isNull())
        return nullptr;
    return planeFromImage(image.convertToFormat(QImage::Format_RGB888), "bench photo");
}

// The floor of a filter step: every row reads three planes and writes three.
class CFloorStep : public IFilter
{
public:
    CFloorStep(CUserParams* p, CARGBPlane* in, CARGBPlane* out) : IFilter(p, in, out, "CFloorStep") {}
    bool ApplyRow(unsigned y) override
    {
        BeginRow(y, "bench/CFloorStep", 1);
        const size_t row = static_cast<size_t>(mInput->mWidth) * y, n = static_cast<size_t>(mInput->mWidth);
        std::memcpy(mOutput->mRed + row, mInput->mRed + row, n);
        std::memcpy(mOutput->mGreen + row, mInput->mGreen + row, n);
        std::memcpy(mOutput->mBlue + row, mInput->mBlue + row, n);
        return true;
    }
};

// Notes whether the first task after a step report declined in its
// preparation; drops every line.
class CDeclineWatch : public ILogger
{
public:
    void write(const std::string& line) override
    {
        if (mDecided)
            return;
        if (line.find("Task canceled in PreApply.") != std::string::npos) {
            mDeclined = mDecided = true;
        } else if (line.find("<- Done in") != std::string::npos) {
            mDecided = true;
        }
    }
    bool takeDeclined()
    {
        const bool d = mDeclined;
        mDeclined = mDecided = false;
        return d;
    }

private:
    bool mDeclined = false;
    bool mDecided = false;
};

class CBench
{
public:
    CBench(const SOptions& options) : mOptions(options) {}

    // Median time of one filter step on a fresh copy of the photo.
    template <class Filter>
    double stepMs(const CARGBPlane& photo, const CUserParams& record, bool* acted = nullptr)
    {
        CARGBPlane input(photo, "bench input"), output(photo, "bench output");
        std::vector<double> times;
        bool ok = true;
        for (int run = 0; run <= mOptions.runs; ++run) {
            input.copyFrom(photo);
            CUserParams params = record;
            const auto start = Clock::now();
            ok = Filter(&params, &input, &output).Apply() && ok;
            const double ms = msSince(start);
            if (run > 0)  // the first run warms the caches
                times.push_back(ms);
        }
        if (acted)
            *acted = ok;
        return medianOf(times);
    }

    double pipelineMs(const CARGBPlane& photo, const CUserParamsPhotoshop& params, CUserParamsPhotoshop* after = nullptr,
                      int runs = -1)
    {
        CARGBPlane input(photo, "bench input"), output(photo, "bench output");
        std::vector<double> times;
        const int n = runs > 0 ? runs : mOptions.runs;
        // A first, untimed run when timing several: it faults in the planes'
        // memory and warms the caches, as a second use of the filter finds them.
        for (int run = n > 1 ? -1 : 0; run < n; ++run) {
            input.copyFrom(photo);
            CThreadedCore_Semaro core(&input, &output);
            CUnattendedRun unattended(core, params);
            const auto start = Clock::now();
            unattended.run();
            if (run >= 0)
                times.push_back(msSince(start));
            if (after)
                *after = core.params();
            CGenericEx::clearExceptionStack();
        }
        return medianOf(times);
    }

    // The time of every reported step of one run (until the next report),
    // and whether a filter of that step declined.
    struct SStep
    {
        std::string name;
        double ms;
        bool declined;
    };
    std::vector<SStep> breakdown(const CARGBPlane& photo, const CUserParamsPhotoshop& params)
    {
        CARGBPlane input(photo, "bench input"), output(photo, "bench output");
        CThreadedCore_Semaro core(&input, &output);
        CDeclineWatch* watch = new CDeclineWatch;
        SetLogger(watch);
        // The watch needs the debug lines; the other figures are taken
        // without them, as the command runs.
        const int level = GetLogLevel();
        SetLogLevel(4);
        std::vector<SStep> steps;
        std::map<std::string, int> reported;
        Clock::time_point last = Clock::now();
        QObject::connect(&core, &CThreadedCore::stepDone, &core,
                         [&](int, int, const QString& name) {
                             const Clock::time_point now = Clock::now();
                             if (!steps.empty()) {
                                 steps.back().ms = std::chrono::duration<double, std::milli>(now - last).count();
                                 steps.back().declined = watch->takeDeclined();
                             }
                             watch->takeDeclined();
                             // A step reported again (the last Auto_Gamma, the
                             // second Histogram XI) is a step of its own.
                             std::string key = name.toStdString();
                             const int seen = ++reported[key];
                             if (seen > 1)
                                 key += " (" + std::to_string(seen) + ")";
                             steps.push_back({key, 0.0, false});
                             last = Clock::now();
                             core.stepSemaphore().release();
                         },
                         Qt::DirectConnection);
        core.setParams(params);
        core.run();
        SetLogger(nullptr);
        SetLogLevel(level);
        CGenericEx::clearExceptionStack();
        return steps;
    }

    double floorMs(const CARGBPlane& photo)
    {
        return stepMs<CFloorStep>(photo, CUserParams());
    }

private:
    SOptions mOptions;
};

void printRow(const char* name, double ms, double floor, double megapixels, const char* note = "")
{
    std::printf("  %-34s %9.1f ms %8.1f MP/s %7.1f F  %s\n", name, ms, megapixels / (ms / 1000.0), ms / floor, note);
}

// Runs a command and reports its wall time and peak resident memory.
bool runCommand(const std::vector<std::string>& argv, double& ms, long& peakKb)
{
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const int devnull = open("/dev/null", 1);
        dup2(devnull, 2);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    if (wait4(pid, &status, 0, &usage) < 0)
        return false;
    ms = msSince(start);
    peakKb = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool writePpm(const CARGBPlane& photo, const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::fprintf(file, "P6\n%d %d\n255\n", photo.mWidth, photo.mHeight);
    std::vector<uint8_t> row(3 * static_cast<size_t>(photo.mWidth));
    for (int y = 0; y < photo.mHeight; ++y) {
        for (int x = 0; x < photo.mWidth; ++x) {
            row[3 * x] = photo.getRed(x, y);
            row[3 * x + 1] = photo.getGreen(x, y);
            row[3 * x + 2] = photo.getBlue(x, y);
        }
        std::fwrite(row.data(), 1, row.size(), file);
    }
    return std::fclose(file) == 0;
}

bool haveCommand(const char* name)
{
    const std::string probe = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

std::string programFolder()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = 0;
    std::string self(path);
    return self.substr(0, self.find_last_of('/'));
}

// Each step as it runs inside the pipeline of a mode that makes it act; a
// step's time runs to the next report, so it includes the silent histograms
// and analyzers that follow it.
void filtersSection(CBench& bench, const SOptions& options, const CARGBPlane& photo, double floor)
{
    const double mp = photo.ImageSize / 1e6;
    std::printf("Each filter step alone, all cores (median of %d pipeline runs; share: of the same\n"
                "steps of the Automatic pipeline):\n",
                options.runs);
    struct SModeRun { int mode; std::function<void(CUserParamsPhotoshop&)> tweak; };
    const std::vector<SModeRun> modeRuns = {
        {GUIMode_Automatic, [](CUserParamsPhotoshop&) {}},
        {GUIMode_Macro, [](CUserParamsPhotoshop&) {}},
        {GUIMode_Portrait, [](CUserParamsPhotoshop& p) { p.PerceptualMiddle = 700; }},
        {GUIMode_AutoContrast, [](CUserParamsPhotoshop&) {}},
        {GUIMode_MoireReduction, [](CUserParamsPhotoshop& p) { p.mMoire_Value = 500; }},
        {GUIMode_Advanced, [](CUserParamsPhotoshop& p) {
             p.ClarityFilterEnabled = true; p.ClarityFilterValue = 600;
             p.GammaCorrectionEnabled = true; p.GammaCorrectionValue = 700;
             p.ContrastEnabled = true; p.ContrastValue = 700;
             p.Moire_Enabled = true; p.mMoire_Value = 500;
             p.Temperature_Enabled = true; p.Temperature_Value = 562.5f;
             p.mColor_Effect_Intensity_Enabled = true; p.mColor_Effect_Intensity_Value = 500;
             p.mColor_Value_G = 255;
             p.mAbsolute_Dark_Enabled = true; p.mAbsolute_Dark_Value = 300;
             p.mAbsolute_Middle_Enabled = true; p.mAbsolute_Middle_Value = 700;
             p.mAbsolute_Light_Enabled = true; p.mAbsolute_Light_Value = 300;
             p.DigitalFlashEnabled = true; p.mDigital_Flash_Value = 700;
             p.PerceptualGammaEnabled = true; p.PerceptualGamma = 700;
         }},
    };
    struct SBest { double ms = 0; int mode = -1; };
    std::vector<std::string> order;
    std::map<std::string, SBest> best;
    std::map<std::string, double> automaticSteps;
    std::map<std::string, bool> automaticActed;
    double automaticTotal = 0;
    for (const SModeRun& m : modeRuns) {
        CUserParamsPhotoshop params(m.mode);
        m.tweak(params);
        std::map<std::string, std::vector<double>> samples;
        std::map<std::string, bool> acted;
        for (int run = 0; run < options.runs; ++run)
            for (const auto& step : bench.breakdown(photo, params)) {
                const std::string key = step.name;
                if (std::find(order.begin(), order.end(), key) == order.end())
                    order.push_back(key);
                samples[key].push_back(step.ms);
                acted[key] = acted[key] || !step.declined;
            }
        for (auto& [name, times] : samples) {
            const double ms = medianOf(times);
            if (m.mode == GUIMode_Automatic) {
                automaticSteps[name] = ms;
                automaticActed[name] = acted[name];
                automaticTotal += ms;
            }
            if (acted[name] && ms > best[name].ms) {
                best[name].ms = ms;
                best[name].mode = m.mode;
            }
        }
    }
    for (const std::string& name : order) {
        if (name == "Duplicating Input Plane" || name == "All Done" || name == "Failed")
            continue;
        const auto found = best.find(name);
        if (found == best.end() || found->second.mode < 0) {
            std::printf("  %-34s (declined in every mode tried)\n", name.c_str());
            continue;
        }
        char note[128];
        std::snprintf(note, sizeof note, "in %s; in Automatic %.1f %%%s",
                      CUserParamsPhotoshop::getModeAsString(found->second.mode).c_str(),
                      100.0 * automaticSteps[name] / automaticTotal,
                      automaticActed[name] ? "" : " (declines there)");
        printRow(name.c_str(), found->second.ms, floor, mp, note);
    }
    std::printf("\n");
}

void modesSection(CBench& bench, const CARGBPlane& photo, double floor, double automaticMs)
{
    std::printf("Whole pipeline per factory mode, all cores:\n");
    for (int mode = 0; mode <= 11; ++mode) {
        const double ms = mode == 0 ? automaticMs : bench.pipelineMs(photo, CUserParamsPhotoshop(mode));
        printRow(CUserParamsPhotoshop::getModeAsString(mode).c_str(), ms, floor, photo.ImageSize / 1e6);
    }
    std::printf("\n");
}

void threadsSection(CBench& bench, const CARGBPlane& photo, int cores)
{
    std::printf("Automatic pipeline by thread count (F measured at the same count):\n");
    double single = 0;
    std::vector<int> counts = {1, 2, 4, 8};
    if (cores > 8)
        counts.push_back(cores);
    for (int t : counts) {
        if (t > cores)
            continue;
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(t));
        const double f = bench.floorMs(photo);
        const double ms = bench.pipelineMs(photo, CUserParamsPhotoshop(GUIMode_Automatic));
        if (t == 1)
            single = ms;
        char note[64];
        std::snprintf(note, sizeof note, "speed-up %.2fx", single / ms);
        char name[32];
        std::snprintf(name, sizeof name, "%d thread%s", t, t == 1 ? "" : "s");
        printRow(name, ms, f, photo.ImageSize / 1e6, note);
    }
    std::printf("\n");
}

// On the resampled photo, whose content is the same at every size: the
// tiled one holds other shares of the sample photos at other sizes, and the
// filters decide differently (at 6 MP the first local-contrast iteration
// acts in Automatic, at 24 MP it declines).
void scalingSection(CBench& bench)
{
    std::printf("Cost per megapixel, Automatic pipeline, all cores (resampled photo):\n");
    for (double size : {6.0, 12.0, 24.0}) {
        const auto scaled = makeResampledPhoto(size);
        CARGBPlaneProxyDirect scaledProxy(*scaled);
        const double ms = bench.pipelineMs(*scaled, CUserParamsPhotoshop(GUIMode_Automatic));
        std::printf("  %4.0f MP: %8.1f ms, %6.2f ms per MP\n", size, ms, ms / (scaled->ImageSize / 1e6));
    }
    std::printf("\n");
}

bool commandSection(const SOptions& options, const CARGBPlane& photo)
{
    QTemporaryDir dir;
    const std::string in = dir.filePath("bench.ppm").toStdString();
    const std::string out = dir.filePath("bench-out.ppm").toStdString();
    if (!writePpm(photo, in)) {
        std::fprintf(stderr, "cannot write %s\n", in.c_str());
        return false;
    }
    std::vector<double> times;
    long peakKb = 0;
    for (int run = 0; run < options.runs; ++run) {
        double ms = 0;
        long kb = 0;
        // Each run writes a new file, as a user's first run does: replacing
        // an existing one costs the file system's own flush of the new data.
        std::remove(out.c_str());
        if (!runCommand({options.semaro, "enhance", "--quiet", in, out}, ms, kb)) {
            std::fprintf(stderr, "semaro enhance failed\n");
            return false;
        }
        times.push_back(ms);
        peakKb = std::max(peakKb, kb);
    }
    const double semaroMs = medianOf(times);
    std::printf("The command 'semaro enhance' on a %.1f MP PPM, PPM out:\n", photo.ImageSize / 1e6);
    std::printf("  %.1f ms, peak memory %.1f MB = %.1f bytes per pixel\n", semaroMs, peakKb / 1024.0,
                peakKb * 1024.0 / photo.ImageSize);
    if (haveCommand("convert")) {
        times.clear();
        for (int run = 0; run < std::min(options.runs, 3); ++run) {
            double ms = 0;
            long kb = 0;
            std::remove(out.c_str());
            runCommand({"convert", in, "-auto-level", "-auto-gamma", "-enhance", "-modulate", "100,120", out}, ms, kb);
            times.push_back(ms);
        }
        const double magickMs = medianOf(times);
        std::printf("  ImageMagick's one-click chain: %.1f ms; semaro is %.2fx faster\n", magickMs,
                    magickMs / semaroMs);
    } else {
        std::printf("  (ImageMagick's convert is not installed: no comparison)\n");
    }
    return true;
}

const char kUsage[] = "usage: semaro-bench [--runs N] [--megapixels MP] [--photo tiled|resampled|both] [--image PATH]\n"
                      "                    [--only filters|modes|threads|scaling|command] [--write-photo PPM]\n";

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The sample photos carry a colour profile that libpng warns about.
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (!message.startsWith(QLatin1String("libpng warning")))
            previous(type, context, message);
    });
    SOptions options;
    options.semaro = programFolder() + "/semaro";
    std::string photoKind = "both";
    std::string imagePath;
    std::string writePath;   // writes the first photo as PPM and stops
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            options.runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--megapixels" && i + 1 < argc)
            options.megapixels = std::max(0.1, std::atof(argv[++i]));
        else if (a == "--write-photo" && i + 1 < argc)
            writePath = argv[++i];
        else if (a == "--image" && i + 1 < argc)
            imagePath = argv[++i];
        else if (a == "--photo" && i + 1 < argc && (std::strcmp(argv[i + 1], "tiled") == 0 ||
                                                    std::strcmp(argv[i + 1], "resampled") == 0 ||
                                                    std::strcmp(argv[i + 1], "both") == 0))
            photoKind = argv[++i];
        else if (a == "--only" && i + 1 < argc) {
            const std::string only = argv[++i];
            options.filters = only == "filters";
            options.modes = only == "modes";
            options.threads = only == "threads";
            options.scaling = only == "scaling";
            options.command = only == "command";
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }

    // The first photo gets every section; the second (the resampled photo,
    // when both are asked for) only the filters and the modes, where the
    // content matters.
    struct SCase
    {
        std::string title;
        std::unique_ptr<CARGBPlane> photo;
    };
    std::vector<SCase> cases;
    if (!imagePath.empty()) {
        auto photo = loadPhoto(imagePath);
        if (!photo) {
            std::fprintf(stderr, "cannot read %s\n", imagePath.c_str());
            return 2;
        }
        cases.push_back({imagePath, std::move(photo)});
    } else {
        if (photoKind != "resampled")
            cases.push_back({"the sample photos at their own size, tiled, with noise of about 1 level",
                             makeTiledPhoto(options.megapixels)});
        if (photoKind != "tiled")
            cases.push_back({"resampled from examples/coffee.png", makeResampledPhoto(options.megapixels)});
    }

    if (!writePath.empty())
        return writePpm(*cases.front().photo, writePath) ? 0 : 1;

    const int cores = tbb::info::default_concurrency();
    std::printf("Semaro benchmark: %d cores, median of %d runs\n", cores, options.runs);
    CBench bench(options);
    for (size_t c = 0; c < cases.size(); ++c) {
        const CARGBPlane& photo = *cases[c].photo;
        const bool first = c == 0;
        if (!first && !options.filters && !options.modes)
            break;
        std::printf("\n==== Photo: %d x %d (%.1f MP), %s\n\n", photo.mWidth, photo.mHeight, photo.ImageSize / 1e6,
                    cases[c].title.c_str());
        // The filters that compare with the unprocessed image find it here.
        CARGBPlaneProxyDirect proxy(photo);
        const double floor = bench.floorMs(photo);
        std::printf("Step floor F (read 3 planes, write 3, copy back), all cores: %.1f ms\n\n", floor);

        double automaticMs = 0;
        if (options.modes || options.filters)
            automaticMs = bench.pipelineMs(photo, CUserParamsPhotoshop(GUIMode_Automatic));
        if (options.filters)
            filtersSection(bench, options, photo, floor);
        if (options.modes)
            modesSection(bench, photo, floor, automaticMs);
        if (!first)
            continue;
        if (options.threads)
            threadsSection(bench, photo, cores);
        if (options.scaling)
            scalingSection(bench);
        if (options.command && !commandSection(options, photo))
            return 1;
    }
    return 0;
}
