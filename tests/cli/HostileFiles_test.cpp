// Broken and hostile image files as the tools meet them: refused at once,
// with one line that names the file and the problem, exit status 2, no
// output, and without allocating what the file merely declares (the tools
// run under an address-space limit far below any such image).
#include "CliProcess.h"
#include "CraftedImages.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

QStringList Entries(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

struct STool
{
    const char* name;
    QString program;
    QStringList extra; // after INPUT OUTPUT
    QString prefix;    // of its messages
};

std::vector<STool> Tools()
{
    return {{"semaro", SEMARO_CLI_EXE, {}, "semaro: "},
            {"semaro-host", SEMARO_HOST_EXE, {"--plugin", SEMARO_FAKE_MODULE_PATH}, "semaro-host: "}};
}

QStringList Arguments(const STool& tool, const QString& input, const QString& output)
{
    QStringList args;
    if (tool.program == SEMARO_CLI_EXE)
        args << "enhance";
    return args << input << output << tool.extra;
}

// A file of the given header whose payload is a hole: sparse, so that a
// legal file of a large image costs no disk.
void WriteSparse(const QString& path, const std::string& head, off_t size)
{
    const int fd = open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, head.data(), head.size()), ssize_t(head.size()));
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
}

SToolOptions Limited()
{
    SToolOptions options;
    options.addressSpaceKb = kToolAddressSpaceKb;
    return options;
}

} // namespace

TEST(HostileFiles, AreRefusedCheaplyWithOneLineAndNoOutput)
{
    QTemporaryDir dir;
    // Under the same limit a sound file goes through: the limit alone fails nothing.
    const QString sound = dir.filePath("sound.png");
    ASSERT_TRUE(WriteAll(sound, QByteArray::fromStdString(CraftedImages::ZeroPng(64, 48, 8, 2))));
    for (const STool& tool : Tools()) {
        const SToolRun run = RunTool(tool.program, Arguments(tool, sound, dir.filePath("sound-out.png")),
                                     Limited());
        ASSERT_EQ(run.exitCode, 0) << tool.name << ": " << run.errText();
        ASSERT_TRUE(QFile::remove(dir.filePath("sound-out.png")));
    }

    for (const CraftedImages::Case& c : CraftedImages::HostileFiles()) {
        const QString input = dir.filePath(c.name);
        ASSERT_TRUE(WriteAll(input, QByteArray::fromStdString(c.bytes)));
        const QStringList before = Entries(dir);
        for (const STool& tool : Tools()) {
            SCOPED_TRACE(std::string(tool.name) + " " + c.name);
            const SToolRun run = RunTool(tool.program, Arguments(tool, input, dir.filePath("out.png")),
                                         Limited());
            EXPECT_EQ(run.exitCode, 2) << run.errText();
            const QString err = QString::fromUtf8(run.err);
            // The tool's own line, and only that (the libraries' words go to the log).
            EXPECT_TRUE(err.startsWith(tool.prefix + input + ": ")) << run.errText();
            EXPECT_TRUE(err.contains(c.problem)) << run.errText();
            EXPECT_EQ(err.count('\n'), 1) << run.errText();
            EXPECT_EQ(Entries(dir), before);
        }
        QFile::remove(input);
    }
}

TEST(HostileFiles, ImagesTooLargeForTheMemoryAreRefusedWithTheirSize)
{
    if (!kAddressSpaceLimits)
        GTEST_SKIP() << "address-space limits do not apply to sanitizer builds";
    // Legal files of 8000 x 8000 grey: 64 MB as a document and some 770 MB
    // with the engine's planes, more than the limit leaves.
    constexpr uint32_t kSide = 8000;
    QTemporaryDir dir;
    const std::string tiffHead = CraftedImages::GreyTiff(kSide, kSide, 1, 4096, kSide * kSide);
    const std::string pgmHead = CraftedImages::Pnm('5', kSide, kSide, 255, 0);
    WriteSparse(dir.filePath("large.pgm"), pgmHead, off_t(pgmHead.size()) + off_t(kSide) * kSide);
    WriteSparse(dir.filePath("large.tif"), tiffHead, 4096 + off_t(kSide) * kSide);
    ASSERT_TRUE(WriteAll(dir.filePath("large.png"), QByteArray::fromStdString(CraftedImages::ZeroPng(kSide, kSide, 8, 0))));
    ASSERT_TRUE(WriteAll(dir.filePath("large.jpg"), QByteArray::fromStdString(CraftedImages::FlatJpeg(
                                                         kSide, kSide, CraftedImages::FlatJpegDataBytes(kSide, kSide)))));
    for (const char* name : {"large.pgm", "large.tif", "large.png", "large.jpg"})
        for (const STool& tool : Tools()) {
            SCOPED_TRACE(std::string(tool.name) + " " + name);
            const QString input = dir.filePath(name);
            const SToolRun run = RunTool(tool.program, Arguments(tool, input, dir.filePath("out.tif")),
                                         Limited());
            EXPECT_EQ(run.exitCode, 2) << run.errText();
            EXPECT_TRUE(QString::fromUtf8(run.err).startsWith(tool.prefix + "not enough memory to read " + input +
                                                              " (8000 \u00d7 8000)"))
                << run.errText();
            EXPECT_FALSE(QFile::exists(dir.filePath("out.tif")));
        }
}

// A stream is judged by its first bytes before the rest is read: one that
// is no image, or declares an image too large, is refused at once however
// long it goes on (here: forever), and one that goes on past its image is
// refused or, for a PGM or PPM, read to the end of its first image.
TEST(HostileFiles, StreamsAreCheckedBeforeTheRestIsRead)
{
    QTemporaryDir dir;
    const QString png = dir.filePath("small.png");
    ASSERT_TRUE(WriteAll(png, QByteArray::fromStdString(CraftedImages::ZeroPng(64, 48, 8, 2))));
    const QString pgm = dir.filePath("small.pgm");
    ASSERT_TRUE(WriteAll(pgm, QByteArray::fromStdString(CraftedImages::Pnm('5', 64, 48, 255, 64 * 48))));
    const QString huge = dir.filePath("huge.ppm");
    ASSERT_TRUE(WriteAll(huge, QByteArray::fromStdString(CraftedImages::Pnm('6', 20000, 20000, 255, 0))));
    struct Case
    {
        const char* what;
        QString stream; // a shell command's output
        int exitCode;
        QString problem;
        bool needsLimit;
    };
    const std::vector<Case> cases = {
        {"zeros", "cat /dev/zero", 2, "standard input: not an image format", false},
        {"a 20000 x 20000 PPM", "cat '" + huge + "' /dev/zero", 2,
         "not enough memory to read standard input (20000 \u00d7 20000)", true},
        {"a PNG, then zeros", "cat '" + png + "' /dev/zero", 2, "standard input: the stream goes on past the most",
         false},
        {"a PGM, then zeros", "cat '" + pgm + "' /dev/zero", 0, "", false},
    };
    for (const Case& c : cases)
        for (const STool& tool : Tools()) {
            SCOPED_TRACE(std::string(tool.name) + " reading " + c.what);
            if (c.needsLimit && !kAddressSpaceLimits)
                continue;
            const QString output = dir.filePath("out.png");
            QStringList command = Arguments(tool, "-", output);
            for (QString& argument : command)
                argument = "'" + argument + "'";
            const QString limit = kAddressSpaceLimits ? QString("ulimit -v %1 && ").arg(kToolAddressSpaceKb) : "";
            const SToolRun run = RunTool("/bin/sh", {"-c", limit + c.stream + " | '" + tool.program + "' " +
                                                                command.join(' ')});
            ASSERT_TRUE(run.finished);
            EXPECT_EQ(run.exitCode, c.exitCode) << run.errText();
            if (c.exitCode == 0) {
                EXPECT_TRUE(QFile::remove(output));
                continue;
            }
            const QString err = QString::fromUtf8(run.err);
            EXPECT_TRUE(err.startsWith(tool.prefix + c.problem)) << run.errText();
            EXPECT_EQ(err.count('\n'), 1) << run.errText();
            EXPECT_FALSE(QFile::exists(output));
        }
}
