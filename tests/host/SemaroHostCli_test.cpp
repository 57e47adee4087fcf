// The command-line host, run as a user runs it: the stand-in module inverts
// the filter rectangle, so the output shows where the module worked.
#include "host/CHostDocument.h"
#include "host/CImageFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>

#include <string>
#include <vector>

namespace {

// How one run of the host ended, with the text of both its streams. The exit code -1 stands for a
// run that did not start, crashed or timed out, so it fails against each expected code, 0, 1 or 2.
struct RunResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Fills a document with steps of 60 per channel, 9 per column and 17 per row, wrapped at white.
// Within a channel of the 12 x 9 eight-bit image the sums span 235, and no two pixels share a
// value, so a shifted or transposed result shows. Sixteen-bit samples are spread by 120: channel 1
// at 4, 3 gives 147 * 120 = 17640.
CHostDocument PatternDocument(int width, int height, int channels, int depth)
{
    CHostDocument doc(width, height, channels, depth);
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                doc.setSample(
                    c, x, y,
                    static_cast<uint16_t>((c * 60 + x * 9 + y * 17) * (depth == 16 ? 120 : 1) % (doc.white() + 1)));
    return doc;
}

// Gives each test a temporary folder of its own, holding in.png, and runs the host there as a
// separate process. Tests can compare the folder's listing and the input's bytes before and after,
// so a file left behind or an altered input is noticed. The folder is deleted with the fixture.
class SemaroHostCliTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        input = path("in.png");
        std::string error;
        ASSERT_TRUE(CImageFiles::Write(PatternDocument(12, 9, 3, 8), input, error)) << error;
        // Kept as they are on disk, since comparing decoded pixels would miss a file rewritten
        // with the same image.
        inputBytes = bytes(input);
    }

    std::string path(const std::string& name) const
    {
        return QDir(folder.path()).filePath(QString::fromStdString(name)).toStdString();
    }

    // A file that cannot be opened gives an empty array, which differs from the input's bytes, so
    // a deleted input counts as changed too.
    static QByteArray bytes(const std::string& file)
    {
        QFile f(QString::fromStdString(file));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Hidden names too: a temporary output file starts with a dot.
    std::string folderEntries() const
    {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)
            .join(" ")
            .toStdString();
    }

    RunResult run(const std::vector<std::string>& args, const std::vector<std::pair<QString, QString>>& env = {}) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("SEMARO_PLUGIN");
        environment.remove("SEMARO_FAKE_PLUGIN");
        // Without a desktop the host prints the module's boxes.
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        for (const auto& [name, value] : env)
            environment.insert(name, value);
        QStringList arguments;
        for (const std::string& a : args)
            arguments << QString::fromStdString(a);
        QProcess process;
        process.setProcessEnvironment(environment);
        // Lets the cases use bare names such as in.png, which the expected messages then quote
        // without the temporary path.
        process.setWorkingDirectory(folder.path());
        process.start(SEMARO_HOST_EXE, arguments);
        RunResult result;
        // False on a failed start as well as after two minutes; the result keeps its -1 and empty
        // texts.
        if (!process.waitForFinished(120000))
            return result;
        // QProcess's exit code means nothing after a crash, so a crash gets -1.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput().toStdString();
        result.err = process.readAllStandardError().toStdString();
        return result;
    }

    QTemporaryDir folder;
    std::string input;
    QByteArray inputBytes;
};

TEST_F(SemaroHostCliTest, FiltersTheSelectionAndWritesOnlyTheOutput)
{
    struct Case
    {
        const char* output;
        std::vector<std::string> options;
        bool pluginFromEnvironment;
        int left, top, width, height; // where the module must have worked
    };
    const std::vector<Case> cases = {
        {"out.png", {}, false, 0, 0, 12, 9},
        {"out.tif", {"--select", "3,2,5,4"}, false, 3, 2, 5, 4},
        {"out.ppm", {"--select=11,8,1,1"}, false, 11, 8, 1, 1}, // the last pixel only
        {"out.png", {"-s", "0,0,12,1"}, true, 0, 0, 12, 1},
    };
    std::string error;
    CHostDocument original;
    ASSERT_TRUE(CImageFiles::Read(input, original, error)) << error;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.output) + (k.options.empty() ? "" : " " + k.options.back()));
        const std::string output = path(k.output);
        std::vector<std::string> args = {input, output};
        args.insert(args.end(), k.options.begin(), k.options.end());
        std::vector<std::pair<QString, QString>> env;
        if (k.pluginFromEnvironment)
            env.push_back({"SEMARO_PLUGIN", SEMARO_FAKE_MODULE_PATH});
        else
            args.insert(args.end(), {"--plugin", SEMARO_FAKE_MODULE_PATH});

        const RunResult r = run(args, env);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        CHostDocument result;
        ASSERT_TRUE(CImageFiles::Read(output, result, error)) << error;
        ASSERT_EQ(result.channels(), 3);
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 12; ++x) {
                    // The right and bottom edges lie outside: 3,2,5,4 covers columns 3 to 7 and
                    // rows 2 to 5. 255 is odd, so no sample equals its own inverse, and an
                    // untouched pixel inside cannot pass for a filtered one.
                    const bool inside = x >= k.left && x < k.left + k.width && y >= k.top && y < k.top + k.height;
                    const int v = original.sample(c, x, y);
                    ASSERT_EQ(result.sample(c, x, y), inside ? 255 - v : v) << c << " at " << x << "," << y;
                }
        // A new image, not a private temporary one.
        const mode_t mask = umask(0);
        // umask can be read only by setting it, so the call before clears it and this one puts it
        // back.
        umask(mask);
        struct stat info;
        ASSERT_EQ(stat(output.c_str(), &info), 0);
        // With the common mask 022 this is 0644, where a file made by mkstemp would have 0600.
        EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
        EXPECT_EQ(bytes(input), inputBytes);
        EXPECT_EQ(folderEntries(), "in.png " + std::string(k.output)) << "a temporary file was left";
        // The next case expects the input and its own output alone in the folder.
        QFile::remove(QString::fromStdString(output));
    }
}

TEST_F(SemaroHostCliTest, KeepsSixteenBitsThroughTiff)
{
    std::string error;
    const CHostDocument deep = PatternDocument(6, 5, 4, 16);
    ASSERT_TRUE(CImageFiles::Write(deep, path("deep.tif"), error)) << error;
    const RunResult r = run({path("deep.tif"), path("deep-out.tif"), "--plugin", SEMARO_FAKE_MODULE_PATH});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    CHostDocument result;
    ASSERT_TRUE(CImageFiles::Read(path("deep-out.tif"), result, error)) << error;
    ASSERT_EQ(result.depth(), 16);
    ASSERT_EQ(result.channels(), 4);
    EXPECT_EQ(result.sample(1, 4, 3), CHostDocument::kWhite16 - deep.sample(1, 4, 3));
    EXPECT_EQ(result.sample(3, 4, 3), deep.sample(3, 4, 3)) << "the fourth channel is the module's to leave";
}

TEST_F(SemaroHostCliTest, BadInputOrAFailedRunLeavesNoOutput)
{
    std::string error;
    ASSERT_TRUE(CImageFiles::Write(CHostDocument(4, 4, 4, 8, CHostDocument::Mode::Cmyk), path("cmyk.tif"), error));
    QFile notes(QString::fromStdString(path("notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not an image\n");
    notes.close();
    const std::string fake = SEMARO_FAKE_MODULE_PATH;

    struct Case
    {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::pair<QString, QString>> env;
        int exitCode;
        const char* message;
    };
    // Here a refusal before the run is expected to exit with 2, and a run that was cancelled or
    // failed with 1. Several cases about the arguments alone name no module, and run() takes it
    // out of the environment, so their message must not depend on one. 10,0,3,2 lies outside
    // because 10 + 3 passes the width of 12.
    const std::vector<Case> cases = {
        {"no arguments", {}, {}, 2, "missing INPUT and OUTPUT"},
        {"no output", {"in.png"}, {}, 2, "missing OUTPUT"},
        {"unknown option", {"in.png", "out.png", "--fast"}, {}, 2, "unknown option '--fast'"},
        {"missing input", {"gone.png", "out.png", "--plugin", fake}, {}, 2, "gone.png: No such file or directory"},
        {"not an image", {"notes.txt", "out.png", "--plugin", fake}, {}, 2, "notes.txt: not an image format"},
        {"unknown extension", {"in.png", "out.bmp", "--plugin", fake}, {}, 2, "out.bmp: unknown output format"},
        {"format cannot hold it",
         {"cmyk.tif", "out.png", "--plugin", fake},
         {},
         2,
         "CMYK image cannot be written as PNG"},
        {"output is the input", {"in.png", "./in.png", "--plugin", fake}, {}, 2, "is the input file"},
        {"output folder missing", {"in.png", "nowhere/out.png", "--plugin", fake}, {}, 2, "cannot write in nowhere"},
        {"selection outside",
         {"in.png", "out.png", "--select", "10,0,3,2", "--plugin", fake},
         {},
         2,
         "selection 10,0,3,2 lies outside the 12x9 image"},
        {"selection malformed", {"in.png", "out.png", "--select", "1,2,3"}, {}, 2, "invalid selection '1,2,3'"},
        {"empty selection", {"in.png", "out.png", "--select", "1,2,0,3"}, {}, 2, "invalid selection"},
        {"module missing", {"in.png", "out.png", "--plugin", "nowhere.so"}, {}, 2, "cannot load the filter module"},
        {"run cancelled",
         {"in.png", "out.png", "--plugin", fake},
         {{"SEMARO_FAKE_PLUGIN", "cancel"}},
         1,
         "result -128"},
        {"run failed",
         {"in.png", "out.png", "--plugin", fake},
         {{"SEMARO_FAKE_PLUGIN", "fail"}},
         1,
         "critical box \"Fake Filter\":\n    The fake run failed.\n    Second line.\n"},
    };
    // Taken after cmyk.tif and notes.txt are made, so they count as already there.
    const std::string before = folderEntries();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const RunResult r = run(k.args, k.env);
        EXPECT_EQ(r.exitCode, k.exitCode) << r.err;
        EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(folderEntries(), before);
        EXPECT_EQ(bytes(input), inputBytes);
    }
}

// A module whose window does not close at the first signal: the host hands
// the request on, and a second signal ends the run at once.
TEST_F(SemaroHostCliTest, TheFirstSignalReachesTheModuleAndASecondEndsTheRun)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.insert("SEMARO_FAKE_PLUGIN", "hang");
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder.path());
        // waitForReadyRead watches the current read channel, which is standard output unless
        // changed; the lines awaited below come on standard error.
        process.setReadChannel(QProcess::StandardError);
        process.start(SEMARO_HOST_EXE, {"in.png", "out.png", "--plugin", SEMARO_FAKE_MODULE_PATH});
        ASSERT_TRUE(process.waitForStarted());
        // A failed ASSERT returns from the test at once; this guard, destroyed before `process`,
        // then ends a host that still hangs.
        struct SEnd
        {
            QProcess& process;
            ~SEnd()
            {
                process.kill();
                process.waitForFinished();
            }
        } endWhateverHappens{process};
        QByteArray errors;
        // Searches all the text read so far, so a line split over two reads, or one that came
        // along with an earlier line, is still found. The minute is allowed for each wait, not in
        // all.
        auto waitFor = [&](const QByteArray& line) {
            while (!errors.contains(line)) {
                if (!process.waitForReadyRead(60000))
                    return false;
                errors += process.readAllStandardError();
            }
            return true;
        };
        ASSERT_TRUE(waitFor("fake: waiting\n")) << errors.toStdString();
        ASSERT_EQ(kill(pid_t(process.processId()), signal), 0);
        // The second signal waits for this line: two equal signals sent close together can merge
        // into one, and the run would go on hanging.
        ASSERT_TRUE(waitFor("fake: cancel seen\n")) << errors.toStdString();
        ASSERT_EQ(kill(pid_t(process.processId()), signal), 0);
        ASSERT_TRUE(process.waitForFinished(60000));
        errors += process.readAllStandardError();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        // 130 is 128 + 2, the shell's number for SIGINT, and is expected after SIGTERM too;
        // NormalExit shows that the host ended by itself rather than being killed by the signal.
        EXPECT_EQ(process.exitCode(), 130);
        EXPECT_TRUE(errors.contains("semaro-host: interrupted again; out.png not written\n")) << errors.toStdString();
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path("out.png"))));
    }
}

TEST_F(SemaroHostCliTest, HelpAndAboutNeedNoFiles)
{
    const RunResult help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // rfind from position 0 matches only at the very start of the text.
    EXPECT_EQ(help.out.rfind("Usage: semaro-host", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");

    const RunResult about = run({"--about", "--plugin", SEMARO_FAKE_MODULE_PATH});
    EXPECT_EQ(about.exitCode, 0) << about.err;
    EXPECT_NE(about.err.find("information box \"About Fake Filter\":\n    A stand-in filter module.\n"),
              std::string::npos)
        << about.err;
}

} // namespace
