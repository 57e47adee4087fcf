// semaro enhance --output-dir with several files in flight: the same files
// as single runs, complaints in the inputs' order, every failed write named
// with the system's reason, and an interrupt that ends every run.
#include "CliProcess.h"
#include "host/CHostDocument.h"
#include "host/CImageFiles.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <tiffio.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

namespace {

// Runs the semaro tool as a separate process on inputs made in a temporary folder, and judges it
// from outside: by exit status, the text on standard error and the files left in the output
// folder. WriteImage and the two example photos supply the inputs, Semaro starts a run and
// collects its result, and Entries and TiffCompression examine what was written. The full-disk
// test mounts a small file system over its output folder first. The interrupt test starts the
// process itself, because it has to act while the tool is still running.
const QString kCamera = SEMARO_EXAMPLES_DIR "/camera.png";
const QString kRocket = SEMARO_EXAMPLES_DIR "/rocket.jpg";

SToolRun Semaro(const QStringList& args)
{
    return RunTool(SEMARO_CLI_EXE, args);
}

QStringList Entries(const QString& dir)
{
    // Hidden and system entries count too, so a leftover temporary file with a leading dot makes a
    // comparison fail. Sorting by name lets callers compare with a fixed list, whichever run
    // finished first.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// An RGB photo-like file in any format the writers have.
QString WriteImage(const QString& path, int w, int h, int depth, const CImageFiles::WriteOptions& options = {})
{
    CHostDocument doc(w, h, 3, depth);
    // The factor applies before the modulo, which keeps each sample between 0 and white. For x =
    // 10, y = 10, c = 1 the sum is 70 + 50 + 60 + 8 = 188, and 16-bit depth makes it 18800.
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                doc.setSample(c, x, y, static_cast<uint16_t>((x * 7 + y * 5 + c * 60 + (x * y) % 23) * (depth == 16 ? 100 : 1) %
                                                             (doc.white() + 1)));
    CImageFiles::Bytes bytes;
    std::string error;
    // The path's suffix picks the format. A failure is recorded without leaving the function,
    // since the ASSERT macros work only in functions that return void.
    EXPECT_TRUE(CImageFiles::Encode(doc, CImageFiles::FormatOfPath(path.toStdString()), options, bytes, error)) << error;
    EXPECT_TRUE(WriteAll(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()))));
    return path;
}

uint16_t TiffCompression(const QString& path)
{
    // 0 stands for a file that cannot be opened. No TIFF compression scheme has that number, so a
    // comparison with a real one fails.
    uint16_t compression = 0;
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "r");
    if (!tif)
        return 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFClose(tif);
    return compression;
}

// The process's children, from the kernel's list of them.
std::vector<pid_t> ChildrenOf(pid_t pid)
{
    std::vector<pid_t> children;
    QDir tasks(QString("/proc/%1/task").arg(pid));
    // The kernel lists children under the thread that started them, so the lists of all threads
    // are joined. A process that has ended has no task folder and gives an empty result.
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::ifstream list(tasks.filePath(task + "/children").toStdString());
        for (pid_t child = 0; list >> child;)
            children.push_back(child);
    }
    return children;
}

} // namespace

TEST(FolderRun, JobsGiveTheFilesOfSingleRunsAndComplainInTheInputsOrder)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("in");
    ASSERT_TRUE(QDir().mkpath(in));
    ASSERT_TRUE(QFile::copy(kCamera, in + "/camera.png"));
    ASSERT_TRUE(QFile::copy(kRocket, in + "/rocket.jpg"));
    CImageFiles::WriteOptions lzw;
    lzw.tiffCompression = CHostDocument::Compression::Lzw;
    WriteImage(in + "/deep.tif", 300, 200, 16, lzw);
    WriteImage(in + "/flat.ppm", 120, 80, 8);
    // 300 bytes keep the JPEG signature, so this file is recognised and then found to be
    // truncated, while bad2.png already fails at recognition. The two complaints therefore differ.
    ASSERT_TRUE(WriteAll(in + "/bad1.jpg", ReadAll(kRocket).left(300)));
    ASSERT_TRUE(WriteAll(in + "/bad2.png", "not a PNG at all"));
    // The bad files stand first and fourth, among good ones, so parallel runs may well end in
    // another order than the one expected of the messages.
    const QStringList inputs = {in + "/bad1.jpg", in + "/camera.png", in + "/rocket.jpg", in + "/bad2.png",
                                in + "/deep.tif", in + "/flat.ppm"};
    // In name order, as Entries returns them, and without the two bad inputs, which must leave
    // nothing behind.
    const QStringList written = {"camera.png", "deep.tif", "flat.ppm", "rocket.jpg"};
    // One file at a time, then several.
    for (const QString& jobs : {"1", "3", "8"}) {
        SCOPED_TRACE("--jobs " + jobs.toStdString());
        const QString out = dir.filePath("out" + jobs);
        ASSERT_TRUE(QDir().mkpath(out));
        const SToolRun run = Semaro(QStringList{"enhance", "--jobs", jobs, "--mode", "AutoLevels", "-o", out} + inputs);
        EXPECT_EQ(run.exitCode, 1);
        // The whole of standard error is compared, so an extra line or a swapped pair fails as
        // well.
        EXPECT_EQ(QString::fromUtf8(run.err), "semaro: " + in + "/bad1.jpg: the image data ends early (truncated file)\n"
                                              "semaro: " + in + "/bad2.png: not an image format this host reads (PNG, "
                                              "JPEG, TIFF, PGM, PPM)\n");
        EXPECT_EQ(Entries(out), written);
        for (const QString& name : written) {
            const QString single = dir.filePath("single-" + name);
            // The single run is made on the first pass only; later job counts are compared with
            // the same bytes.
            if (!QFile::exists(single))
                ASSERT_EQ(Semaro({"enhance", "--mode", "AutoLevels", in + "/" + name, single}).exitCode, 0);
            EXPECT_EQ(ReadAll(out + "/" + name), ReadAll(single)) << name.toStdString();
        }
    }
    EXPECT_EQ(TiffCompression(dir.filePath("out3/deep.tif")), COMPRESSION_LZW) << "the input's compression";
}

TEST(FolderRun, EveryFilesRunGetsTheFormatOptions)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(out));
    const QString tiff = WriteImage(dir.filePath("a.tif"), 200, 100, 8);
    const QString ppm = WriteImage(dir.filePath("b.ppm"), 200, 100, 8);
    const SToolRun run = Semaro({"enhance", "-o", out, "--format", "tif", "--compression", "deflate", tiff, ppm});
    ASSERT_EQ(run.exitCode, 0) << run.errText();
    // libtiff has two codes for deflate; the Adobe one is expected here.
    EXPECT_EQ(TiffCompression(out + "/a.tif"), COMPRESSION_ADOBE_DEFLATE);
    EXPECT_EQ(TiffCompression(out + "/b.tif"), COMPRESSION_ADOBE_DEFLATE);

    const SToolRun jpeg = Semaro({"enhance", "-o", out, "--format", "jpg", "--sampling", "444", "--quality", "60", ppm});
    ASSERT_EQ(jpeg.exitCode, 0) << jpeg.errText();
    const QString single = dir.filePath("single.jpg");
    ASSERT_EQ(Semaro({"enhance", "--sampling", "444", "--quality", "60", ppm, single}).exitCode, 0);
    EXPECT_EQ(ReadAll(out + "/b.jpg"), ReadAll(single));

    struct Case
    {
        QStringList args;
        QString error;
    };
    for (const Case& k : {Case{{"--compression", "zip"}, "unknown compression 'zip' (expected none, lzw or deflate)"},
                          Case{{"--sampling", "411"}, "unknown chroma resolution '411' (expected 444, 422 or 420)"},
                          Case{{"--png-level", "10"}, "invalid PNG level '10' (expected a whole number from 0 to 9)"},
                          Case{{"--jobs", "0"}, "invalid number of jobs '0' (expected a whole number from 1 to 4096)"}}) {
        // Input and output are valid, so only the option can be refused. Level 10 and 0 jobs lie
        // just outside their ranges.
        const SToolRun bad = Semaro(QStringList{"enhance"} + k.args + QStringList{ppm, dir.filePath("x.png")});
        EXPECT_EQ(bad.exitCode, 2);
        EXPECT_TRUE(bad.err.contains(k.error.toUtf8())) << bad.errText();
    }
}

// A small file system, as a full disk: tmpfs where this process may mount
// one, else a loop device; none (and the test is skipped) elsewhere.
class CSmallDisk
{
public:
    // Each step of the fallback runs only if the one before succeeded, and mMounted stays false if
    // any fails. The image lies beside the mount point, and -m 0 reserves no blocks for root.
    CSmallDisk(const QString& dir, const QString& sizeKb) : mDir(dir)
    {
        const QByteArray options = ("size=" + sizeKb + "k").toLatin1();
        if (mount("tmpfs", dir.toLocal8Bit().constData(), "tmpfs", 0, options.constData()) == 0) {
            mMounted = true;
            return;
        }
        const QString image = dir + ".img";
        if (QProcess::execute("truncate", {"-s", sizeKb + "k", image}) == 0 &&
            QProcess::execute("mkfs.ext2", {"-q", "-F", "-m", "0", image}) == 0 &&
            QProcess::execute("mount", {"-o", "loop", image, dir}) == 0)
            mMounted = true;
    }
    ~CSmallDisk()
    {
        // A lazy unmount works even while something still uses the folder.
        if (mMounted)
            umount2(mDir.toLocal8Bit().constData(), MNT_DETACH);
    }
    bool mounted() const { return mMounted; }

private:
    QString mDir;
    bool mMounted = false;
};

TEST(FolderRun, AFullDiskNamesEveryFileItCouldNotWriteWithTheReasonAndFails)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("small");
    ASSERT_TRUE(QDir().mkpath(out));
    // Declared after dir, so it is destroyed first and the mount is gone before the temporary
    // folder is deleted.
    CSmallDisk disk(out, "400");
    if (!disk.mounted())
        GTEST_SKIP() << "neither a tmpfs nor a loop device can be mounted here";
    // Two small photos fit; the two large ones (about 720 kB each) do not.
    const QString small1 = WriteImage(dir.filePath("small1.ppm"), 120, 90, 8);
    // 490 x 490 x 3 = 720300 bytes, against 400 x 1024 = 409600 on the disk. The small images need
    // 32400 + 27000 = 59400 together.
    const QString large1 = WriteImage(dir.filePath("large1.ppm"), 490, 490, 8);
    const QString small2 = WriteImage(dir.filePath("small2.ppm"), 100, 90, 8);
    const QString large2 = WriteImage(dir.filePath("large2.ppm"), 500, 480, 8);
    for (const QString& jobs : {"1", "4"}) {
        SCOPED_TRACE("--jobs " + jobs.toStdString());
        // Outputs of the previous pass would take up space and could pass for new ones.
        for (const QString& name : Entries(out))
            QFile::remove(out + "/" + name);
        const SToolRun run = Semaro({"enhance", "--jobs", jobs, "-o", out, small1, large1, small2, large2});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(QString::fromUtf8(run.err), "semaro: " + out + "/large1.ppm: cannot write the image: No space left on "
                                              "device\nsemaro: " + out + "/large2.ppm: cannot write the image: No space "
                                              "left on device\n");
        // On ext2 the lost+found folder does not show, as Entries lists no folders.
        EXPECT_EQ(Entries(out), (QStringList{"small1.ppm", "small2.ppm"})) << "no partial or temporary file";
    }
}

TEST(FolderRun, AnInterruptEndsEveryRunAndLeavesOnlyWholeFiles)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(out));
    // Large, on one thread each, so that the runs are still going when the signal comes.
    QStringList args = {"enhance", "--threads", "1", "--jobs", "2", "-o", out};
    // Three inputs for two jobs, so one is still waiting while two run. Each holds 3000 x 2000 x 3
    // = 18 million samples.
    for (const char* name : {"a.ppm", "b.ppm", "c.ppm"})
        args << WriteImage(dir.filePath(name), 3000, 2000, 8);
    QProcess process;
    process.start(SEMARO_CLI_EXE, args);
    ASSERT_TRUE(process.waitForStarted());
    const pid_t pid = static_cast<pid_t>(process.processId());
    // Once both runs catch the signal themselves.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // A run without its handler yet would simply be killed by SIGTERM, and its own clean-up would
    // go untested.
    auto running = [&] {
        const std::vector<pid_t> children = ChildrenOf(pid);
        return children.size() == 2 && CatchesSignal(children[0], SIGTERM) && CatchesSignal(children[1], SIGTERM);
    };
    while (!running() && process.state() == QProcess::Running && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(process.state(), QProcess::Running) << "the runs ended before they could be interrupted";
    // Noted before the signal, since the list disappears with the parent process.
    const std::vector<pid_t> children = ChildrenOf(pid);
    // To the folder run alone: it ends its runs itself.
    kill(pid, SIGTERM);
    ASSERT_TRUE(process.waitForFinished(120000));
    // 130 is 128 + SIGINT (2), the status for an interrupt, expected here although the signal is
    // SIGTERM.
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardError()).contains("interrupted"));
    // Signal 0 delivers nothing and only asks whether the process exists; success would mean it is
    // still there.
    for (const pid_t child : children)
        EXPECT_NE(kill(child, 0), 0) << "a run outlives the folder run";
    // Outputs finished before the signal may stay, so the names are checked for a leading dot
    // instead of expecting an empty folder.
    for (const QString& name : Entries(out))
        EXPECT_FALSE(name.startsWith(".")) << "a temporary file is left: " << name.toStdString();
}
