// The semaro command as scripts use it.
#include "CliProcess.h"
#include "params/CModeCatalog.h"
#include "host/CHostDocument.h"
#include "host/CImageFiles.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Starts the command-line tool, waits for it and compares its exit code, its two output streams
// and the images it wrote with what a script would rely on. runSemaro gathers a finished run in
// this struct, whose starting values stand for a run that did not finish: -1 matches none of the
// exit codes the tests expect. Inputs are example images or computed ones, and results are decoded
// again and compared by their samples. The interrupt test handles its own process because it must
// send a signal midway, and the last test calls the mode table directly.
struct SRun
{
    int exitCode = -1;
    bool crashed = false;
    QString out, err;
};

SRun runSemaro(const QStringList& args, int timeoutMs = 300000)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keeps a value set in the caller's environment from reaching the tool, so that results do not
    // depend on the shell the tests were started from.
    env.remove("SEMARO_TMP_FILE");
    process.setProcessEnvironment(env);
    process.start(SEMARO_CLI_EXE, args);
    SRun run;
    // Also false when the tool could not be started. The untouched struct then fails the caller's
    // exit code check, and destroying the QProcess kills a tool that is still running.
    if (!process.waitForFinished(timeoutMs))
        return run;
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

CHostDocument readDocument(const QString& path)
{
    CHostDocument doc;
    std::string error;
    EXPECT_TRUE(CImageFiles::Read(path.toStdString(), doc, error)) << error;
    return doc;
}

// A document whose values vary enough for every filter to act.
CHostDocument sampleDocument(int w, int h, int channels, int depth)
{
    CHostDocument doc(w, h, channels, depth);
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // For c = 1, x = 10, y = 5 this is 70 + 15 + 50 + 50 % 23 = 139, stored as it is
                // at 8 bits and as 139 * 128 = 17792 at 16 bits. The largest 16-bit sample is 255
                // * 128 = 32640.
                const int v = (x * 7 + y * 3 + c * 50 + (x * y) % 23) % 256;
                doc.setSample(c, x, y, static_cast<uint16_t>(depth == 16 ? v * 128 : v));
            }
    return doc;
}

QString writeDocument(const QTemporaryDir& dir, const QString& name, const CHostDocument& doc)
{
    const QString path = dir.filePath(name);
    std::string error;
    EXPECT_TRUE(CImageFiles::Write(doc, path.toStdString(), error)) << error;
    return path;
}

} // namespace

TEST(SemaroCli, EnhancesQuietlyAndKeepsSizeAndDepth)
{
    QTemporaryDir dir;
    const QString output = dir.filePath("coffee.png");
    const SRun run = runSemaro({"enhance", SEMARO_EXAMPLES_DIR "/coffee.png", output});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();  // no progress line when stderr is no terminal
    const CHostDocument in = readDocument(SEMARO_EXAMPLES_DIR "/coffee.png"), out = readDocument(output);
    EXPECT_EQ(out.width(), in.width());
    EXPECT_EQ(out.channels(), in.channels());
    // An empty string means that the samples are equal, so a non-empty one is wanted here.
    EXPECT_NE(out.sampleDifference(in), "");  // it did enhance
    // Hidden files are listed too, so a temporary file left next to the output would fail this.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"coffee.png"});
}

TEST(SemaroCli, ThreadCountAndRepetitionGiveTheSameBits)
{
    QTemporaryDir dir;
    const QString input = SEMARO_EXAMPLES_DIR "/chelsea.png";
    std::vector<CHostDocument> results;
    // One thread, two threads, then the default count twice: the last pair covers repetition, the
    // others the thread count.
    for (const QStringList& extra : {QStringList{"--threads", "1"}, QStringList{"--threads", "2"}, QStringList{},
                                     QStringList{}}) {
        // The number of results so far makes the name unique, giving out0.png to out3.png.
        const QString output = dir.filePath(QString("out%1.png").arg(results.size()));
        const SRun run = runSemaro(QStringList{"enhance", "--mode", "PortraitPro"} + extra + QStringList{input, output});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        results.push_back(readDocument(output));
    }
    // The single-thread run at index 0 is the reference for the other three.
    for (size_t i = 1; i < results.size(); ++i)
        EXPECT_EQ(results[i].sampleDifference(results[0]), "") << "run " << i;
}

TEST(SemaroCli, GreyWithAlphaAndSixteenBitsKeepTheirLayout)
{
    QTemporaryDir dir;
    CHostDocument grey = sampleDocument(64, 48, 2, 16);
    // Replaces the computed values of the second channel. The largest is 63 * 500 = 31500, which
    // fits in 16 bits, and each column has its own value.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            grey.setSample(1, x, y, static_cast<uint16_t>(x * 500));  // a transparency ramp
    const QString input = writeDocument(dir, "grey.tif", grey);
    const QString output = dir.filePath("grey-out.tif");
    const SRun run = runSemaro({"enhance", "--mode", "AutoLevels", input, output});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const CHostDocument out = readDocument(output);
    EXPECT_EQ(out.depth(), 16);
    ASSERT_EQ(out.channels(), 2);
    // The ramp does not depend on y, so a single row covers each of its 64 values.
    for (int x = 0; x < 64; ++x)
        ASSERT_EQ(out.sample(1, x, 10), grey.sample(1, x, 10)) << x;
}

TEST(SemaroCli, BadInputGetsOneLineExitTwoAndNoOutput)
{
    QTemporaryDir dir;
    const QString good = SEMARO_EXAMPLES_DIR "/camera.png";
    const QString output = dir.filePath("out.png");
    struct Case { QStringList args; QString message; };
    // Each command line has one thing wrong and is otherwise usable, so the message can be tied to
    // that fault. The text is searched for as a part of the error, which leaves the wording around
    // it free.
    const std::vector<Case> cases = {
        {{"enhance", dir.filePath("missing.png"), output}, "missing.png"},
        {{"enhance", good, dir.filePath("out.bmp")}, "out.bmp"},
        {{"enhance", "--mode", "Sepia", good, output}, "unknown mode 'Sepia'"},
        {{"enhance", "--mode", "14", good, output}, "cannot run from the command line"},
        {{"enhance", "--mode", "Temperature", "--value", "12000", good, output}, "outside the range of Temperature, 2000 to 10000"},
        {{"enhance", "--mode", "Temperature", "--value", "warm", good, output}, "invalid value 'warm'"},
        {{"enhance", "--mode", "Portrait", "--value", "3", good, output}, "single-filter modes only"},
        {{"enhance", "--threads", "0", good, output}, "invalid number of threads"},
        {{"enhance", good}, "missing OUTPUT"},
        {{"enhance", good, good}, "is the input file"},
        {{"frobnicate"}, "unknown command"},
    };
    for (const Case& c : cases) {
        const SRun run = runSemaro(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith("semaro: ")) << run.err.toStdString();
        // The cases share one output name, so a file written by a wrongly accepted run would show
        // up here.
        EXPECT_FALSE(QFileInfo::exists(output));
    }
}

TEST(SemaroCli, InterruptCancelsAndLeavesNoOutput)
{
    QTemporaryDir dir;
    // Large enough, and on one thread, so that the run is still going when
    // the signal comes (a cancel is taken at any point of the run).
    const QString input = writeDocument(dir, "big.ppm", sampleDocument(6000, 4000, 3, 8));
    const QString output = dir.filePath("big-out.ppm");
    QProcess process;
    process.start(SEMARO_CLI_EXE, {"enhance", "--threads", "1", input, output});
    ASSERT_TRUE(process.waitForStarted());
    // Interrupt once the tool catches the signal (before that it would just
    // die of it): its reading and processing take seconds on one thread.
    const pid_t pid = static_cast<pid_t>(process.processId());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls every millisecond and stops when the handler is installed, the tool has ended or the
    // deadline has passed. The assertion after it then tells a run that ended too early from a
    // cancel that did not work.
    while (!CatchesSignal(pid, SIGINT) && process.state() == QProcess::Running &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(process.state(), QProcess::Running) << "the run ended before it could be interrupted";
    kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(120000));
    // A normal exit shows that the tool handled the signal and shut down by itself; 130 is 128
    // plus SIGINT's number 2, as shells report it.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardError()).contains("interrupted"));
    // Only the input may remain: neither a partial output nor a hidden temporary file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.ppm"});
}

TEST(SemaroCli, ModesListsNumbersAndSliderRanges)
{
    const SRun run = runSemaro({"modes"});
    ASSERT_EQ(run.exitCode, 0);
    // The match includes the spaces between number and name, so a change of the column layout
    // fails it as well.
    EXPECT_TRUE(run.out.contains("0    Automatic"));
    EXPECT_TRUE(run.out.contains("Temperature, 2000 to 10000"));
    EXPECT_TRUE(run.out.contains("Brightness, -255 to 255"));
}

TEST(CModeCatalog, NamesNumbersAndValues)
{
    struct Case { std::string text; int number; };
    // Lookup accepts a number as text or a name, and ignores case and spaces: "AutoColor" and
    // "Auto Color" both give 4.
    for (const Case& c : {Case{"Automatic", 0}, Case{"autolevels", 3}, Case{"AutoColor", 4}, Case{"Auto Color", 4},
                          Case{"29", 29}, Case{"Smart Sharpness", 17}, Case{"smartsharpness", 17},
                          Case{"B&W Spots Removal", 25}, Case{"LandscapePro", 11}}) {
        const CModeCatalog::Mode* m = CModeCatalog::Find(c.text);
        ASSERT_NE(m, nullptr) << c.text;
        EXPECT_EQ(m->number, c.number) << c.text;
    }
    // A number without a usable entry and an empty text both give a null pointer, so callers have
    // to check the result before using it.
    EXPECT_EQ(CModeCatalog::Find("16"), nullptr);
    EXPECT_EQ(CModeCatalog::Find(""), nullptr);

    CUserParamsPhotoshop p;
    // Values are passed by pointer, so that a null pointer can mean that none was given, as in the
    // Landscape call below.
    const std::string warm = "6500", gamma = "0.1", dark = "-255";
    EXPECT_EQ(CModeCatalog::MakeParams("Temperature", &warm, p), "");
    // The value's place in the range 2000 to 10000, on a scale of 1000: (6500 - 2000) / 8000 =
    // 0.5625, hence 562.5. A float holds this exactly, so plain equality works.
    EXPECT_EQ(p.Temperature_Value, 562.5f);
    EXPECT_TRUE(p.Temperature_Enabled);
    EXPECT_EQ(CModeCatalog::MakeParams("Smart Gamma", &gamma, p), "");  // the range's own bound
    EXPECT_EQ(p.PerceptualGamma, 0.0f);
    EXPECT_EQ(CModeCatalog::MakeParams("23", &dark, p), "");
    // -255 is the lower end of the Brightness range and therefore maps to 0, just as the gamma
    // bound does above.
    EXPECT_EQ(p.Brightness2Value, 0.0f);
    EXPECT_EQ(CModeCatalog::MakeParams("Landscape", nullptr, p), "");
    EXPECT_EQ(p.SemaroLevelValue, 293);
}
