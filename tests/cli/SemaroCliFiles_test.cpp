// The semaro command with files as scripts use them: standard input and
// output, named pipes, whole folders, montages, JPEG photos, and what
// happens when the output cannot be written or a signal comes.
#include "CliProcess.h"
#include "CraftedImages.h"
#include "host/CHostDocument.h"
#include "host/CImageFiles.h"

#include <QColorSpace>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace {

// Runs the built command-line tool as a child process and checks its exit codes, error text,
// output bytes and the names left in a folder. The tests work in temporary folders, fill them with
// example images or computed ones, run the tool, then read results back as raw bytes or decoded
// documents. Expected images come from a plain file-to-file run of the same tool, so a comparison
// shows that two routes agree, not that the picture itself is right. The named-pipe test drives
// QProcess directly because it must act while the tool is running; the others use one blocking
// helper.
const QString kCamera = SEMARO_EXAMPLES_DIR "/camera.png";
const QString kRocket = SEMARO_EXAMPLES_DIR "/rocket.jpg";

SToolRun Semaro(const QStringList& args, const SToolOptions& options = {})
{
    return RunTool(SEMARO_CLI_EXE, args, options);
}

// Hidden and System are part of the filter so that dot-named leftovers and named pipes are listed
// too; a plain file listing would leave them out and let a forgotten temporary file go unnoticed.
// Sorting by name lets callers compare with a fixed list.
QStringList Entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

CHostDocument ReadDocument(const QString& path)
{
    CHostDocument doc;
    std::string error;
    // A failed read is recorded without ending the test, since a fatal assertion cannot be used in
    // a function that returns a value. The caller then goes on with whatever the document holds.
    EXPECT_TRUE(CImageFiles::Read(path.toStdString(), doc, error)) << error;
    return doc;
}

// A small RGB photo-like document written as PPM.
QString WritePpm(const QTemporaryDir& dir, const QString& name, int w, int h)
{
    CHostDocument doc(w, h, 3, 8);
    // The modulo keeps samples within 8 bits, and the product term breaks up the regular ramp. For
    // c = 1, x = 10, y = 4 the sum is 50 + 12 + 70 + 40 % 31 = 141.
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                doc.setSample(c, x, y, static_cast<uint16_t>((x * 5 + y * 3 + c * 70 + (x * y) % 31) % 256));
    // The name may contain a subfolder, as in "in/c.ppm", but nothing here creates it, so the
    // caller has to make the folder first.
    const QString path = dir.filePath(name);
    std::string error;
    EXPECT_TRUE(CImageFiles::Write(doc, path.toStdString(), error)) << error;
    return path;
}

// An Exif block that says "rotate 90 degrees clockwise to show" (orientation 6).
QByteArray ExifOrientation6()
{
    const char tiff[] = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0};
    // Both lengths are given explicitly because the data contains zero bytes; without the 6, the
    // text would end after "Exif" and lose its two terminating zeros.
    QByteArray body = QByteArray("Exif\0\0", 6) + QByteArray(tiff, sizeof tiff);
    QByteArray marker("\xff\xe1", 2);
    // The length field is big-endian and counts its own two bytes but not the marker. Here the
    // body is 6 + 26 = 32 bytes, so the field holds 34, written as 0 and 34.
    marker.append(char((body.size() + 2) >> 8)).append(char((body.size() + 2) & 0xff));
    return marker + body;
}

} // namespace

TEST(SemaroCliFiles, StandardInputAndOutputGiveWhatFilesGive)
{
    QTemporaryDir dir;
    struct Case
    {
        QString input;
        QString format;
    };
    // The formats are compared byte for byte, so this also relies on two runs over the same input
    // encoding identically.
    for (const Case& k : {Case{kCamera, "png"}, Case{kRocket, "jpg"}, Case{kCamera, "tif"}}) {
        SCOPED_TRACE(k.format.toStdString());
        const QString viaFiles = dir.filePath("files." + k.format);
        ASSERT_EQ(Semaro({"enhance", k.input, viaFiles}).exitCode, 0);
        SToolOptions pipes;
        pipes.standardInput = k.input;
        pipes.standardOutput = dir.filePath("piped");
        // The output has no name whose extension could choose the format, so it is passed
        // explicitly; the file run above takes it from the suffix.
        const SToolRun run = Semaro({"enhance", "-", "-", "--format", k.format}, pipes);
        ASSERT_EQ(run.exitCode, 0) << run.errText();
        // Standard output carries the image here, and a successful run must leave standard error
        // empty as well.
        EXPECT_TRUE(run.err.isEmpty()) << run.errText();
        EXPECT_EQ(ReadAll(dir.filePath("piped")), ReadAll(viaFiles));
    }
    // Without a name, the format must be given.
    const SToolRun run = Semaro({"enhance", kCamera, "-"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("give the format with --format")) << run.errText();
}

TEST(SemaroCliFiles, NamedPipesWorkLikeFilesAndASignalWhileReadingCancels)
{
    QTemporaryDir dir;
    const QString expected = dir.filePath("expected.png");
    ASSERT_EQ(Semaro({"enhance", kCamera, expected}).exitCode, 0);
    const QByteArray image = ReadAll(kCamera);
    const QString in = dir.filePath("in.fifo"), out = dir.filePath("out.fifo");
    ASSERT_EQ(mkfifo(in.toLocal8Bit().constData(), 0600), 0);
    ASSERT_EQ(mkfifo(out.toLocal8Bit().constData(), 0600), 0);

    // Into a pipe: the reader sees the whole file once it is encoded.
    {
        QProcess process;
        // The name ends in .fifo, which names no image format, hence the explicit --format.
        process.start(SEMARO_CLI_EXE, {"enhance", kCamera, out, "--format", "png"});
        QFile pipe(out);
        // Opening a named pipe for reading blocks until the tool opens the other end, so no
        // separate wait for the start is needed.
        ASSERT_TRUE(pipe.open(QIODevice::ReadOnly));
        // Reads until the tool closes its end. This has to come before waitForFinished: a pipe
        // holds only a limited amount, and a tool blocked on a full pipe would never exit.
        const QByteArray written = pipe.readAll();
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        EXPECT_EQ(written, ReadAll(expected));
    }
    // From a pipe, and from a pipe with Ctrl-C while the tool waits for it
    // (the tool then stops reading: the rest of the writing fails here).
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    // SIGPIPE is ignored during both rounds, because writing to a pipe whose reader has gone would
    // otherwise kill the test process instead of just failing the write.
    for (bool interrupt : {false, true}) {
        SCOPED_TRACE(interrupt ? "interrupted" : "whole");
        const QString result = dir.filePath("from-pipe.png");
        // The uninterrupted round runs first and leaves this file behind; without the removal, the
        // second round's check that no result exists would fail.
        QFile::remove(result);
        QProcess process;
        process.start(SEMARO_CLI_EXE, {"enhance", in, result});
        ASSERT_TRUE(process.waitForStarted());
        QFile pipe(in);
        ASSERT_TRUE(pipe.open(QIODevice::WriteOnly)); // returns once the tool has opened it
        // Sent before a single byte is written, so the tool has the pipe open but no image data
        // yet.
        if (interrupt)
            kill(pid_t(process.processId()), SIGINT);
        pipe.write(image);
        // Closing the only writing end is what gives the tool its end of file; until then it would
        // keep waiting for more data.
        pipe.close();
        ASSERT_TRUE(process.waitForFinished(60000));
        // Tells a tool that caught the signal and exited by itself from one that was killed by it.
        // The code 130 below follows the shell convention of 128 plus the signal number, 2 for
        // SIGINT.
        ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
        if (interrupt) {
            EXPECT_EQ(process.exitCode(), 130);
            EXPECT_TRUE(process.readAllStandardError().contains("interrupted"));
            EXPECT_FALSE(QFileInfo::exists(result));
        } else {
            EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
            EXPECT_EQ(ReadAll(result), ReadAll(expected));
        }
    }
    // The disposition belongs to the whole process, so it is put back for the tests that run after
    // this one.
    std::signal(SIGPIPE, previous);
    EXPECT_EQ(Entries(dir.path()), (QStringList{"expected.png", "in.fifo", "out.fifo"}));
}

TEST(SemaroCliFiles, AnOutputThatCannotBeWrittenSaysWhy)
{
    QTemporaryDir dir;
    SToolOptions full;
    // On Linux, writes to this device fail with "No space left on device", which gives a full disk
    // without filling one.
    full.standardOutput = "/dev/full";
    const QString file = dir.filePath("notes.txt");
    // An ordinary file used below where a folder is expected, once as the parent of the output and
    // once as the output folder itself.
    ASSERT_TRUE(WriteAll(file, "not a folder\n"));
    struct Case
    {
        QStringList args;
        SToolOptions options;
        QString message;
    };
    const std::vector<Case> cases = {
        {{"enhance", kCamera, "-", "--format", "jpg"}, full, "semaro: standard output: cannot write the image: No space left on device\n"},
        {{"enhance", kCamera, file + "/out.png"}, {}, "semaro: " + file + "/out.png: cannot write in " + file + ": Not a directory\n"},
        {{"enhance", "--output-dir", file, kCamera}, {}, "semaro: " + file + ": Not a directory\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args.join(' ').toStdString());
        const SToolRun run = Semaro(k.args, k.options);
        EXPECT_EQ(run.exitCode, 2);
        // The whole error text is compared, so an additional line or a changed word fails the
        // case.
        EXPECT_EQ(QString::fromUtf8(run.err), k.message);
    }
    EXPECT_EQ(Entries(dir.path()), QStringList{"notes.txt"});
}

TEST(SemaroCliFiles, AnExistingOutputIsReplacedAndItsOtherNamesKeepTheOldFile)
{
    QTemporaryDir dir;
    const QString input = WritePpm(dir, "in.ppm", 40, 30);
    const QString fresh = dir.filePath("fresh.ppm");
    ASSERT_EQ(Semaro({"enhance", input, fresh}).exitCode, 0);
    const QByteArray old("old\n");
    // Both link cases point at this file. If the tool opened the existing output and wrote into
    // it, the new image would end up here, and the comparison with the old content would show it.
    ASSERT_TRUE(WriteAll(dir.filePath("kept.txt"), old));
    // The name itself is replaced, as a rename over it replaces it: a link
    // there is not followed, and the file's other names keep the old file.
    struct Case
    {
        const char* name;
        std::function<bool(const QString& output)> make;
    };
    const Case cases[] = {
        {"a file", [&](const QString& output) { return WriteAll(output, old); }},
        {"a symbolic link", [&](const QString& output) { return QFile::link(dir.filePath("kept.txt"), output); }},
        {"a hard link", [&](const QString& output) {
             return link(dir.filePath("kept.txt").toLocal8Bit().constData(), output.toLocal8Bit().constData()) == 0;
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QString output = dir.filePath("out.ppm");
        ASSERT_TRUE(k.make(output));
        const SToolRun run = Semaro({"enhance", input, output});
        ASSERT_EQ(run.exitCode, 0) << run.errText();
        EXPECT_FALSE(QFileInfo(output).isSymLink());
        EXPECT_EQ(ReadAll(output), ReadAll(fresh));
        EXPECT_EQ(ReadAll(dir.filePath("kept.txt")), old);
        EXPECT_EQ(Entries(dir.path()), (QStringList{"fresh.ppm", "in.ppm", "kept.txt", "out.ppm"}));
        // The name must be free again for the next case, since creating a symbolic or hard link
        // fails when its name already exists.
        ASSERT_TRUE(QFile::remove(output));
    }
}

TEST(SemaroCliFiles, AFolderRunGoesOnPastABadFileAndNeverOverwritesAnInput)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("in"), out = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(in) && QDir().mkpath(out));
    ASSERT_TRUE(QFile::copy(kCamera, in + "/a.png"));
    const QByteArray rocket = ReadAll(kRocket);
    // The damaged file stands between two good ones, so a c.ppm in the output folder proves that
    // the run continued after the failure.
    ASSERT_TRUE(WriteAll(in + "/b.jpg", rocket.left(rocket.size() / 2))); // cut short
    WritePpm(dir, "in/c.ppm", 96, 64);
    const QStringList inputs = {in + "/a.png", in + "/b.jpg", in + "/c.ppm"};

    const SToolRun run = Semaro(QStringList{"enhance", "--output-dir", out} + inputs);
    // A run in which one file failed and the others were written ends with 1; the run refused as a
    // whole further down ends with 2.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(QString::fromUtf8(run.err), "semaro: " + in + "/b.jpg: the image data ends early (truncated file)\n");
    EXPECT_EQ(Entries(out), (QStringList{"a.png", "c.ppm"})); // no partial or temporary file
    // The same result as one file at a time.
    for (const QString name : {"a.png", "c.ppm"}) {
        const QString single = dir.filePath("single-" + name);
        ASSERT_EQ(Semaro({"enhance", in + "/" + name, single}).exitCode, 0);
        EXPECT_EQ(ReadAll(out + "/" + name), ReadAll(single)) << name.toStdString();
    }
    // Another format in place of each name's own.
    const SToolRun tiff = Semaro({"enhance", "-o", out, "--format", "tif", in + "/a.png", in + "/c.ppm"});
    EXPECT_EQ(tiff.exitCode, 0) << tiff.errText();
    // The two files differ in format, so their decoded documents are compared instead of their
    // bytes. The a.png used here is the one left by the first folder run.
    EXPECT_EQ(ReadDocument(out + "/a.tif"), ReadDocument(out + "/a.png"));

    // An output that is an input is refused before anything runs.
    const QStringList before = Entries(in);
    const QByteArray original = ReadAll(in + "/a.png");
    // With the input folder as the output folder, both outputs would land on their own inputs.
    const SToolRun same = Semaro({"enhance", "--output-dir", in, in + "/c.ppm", in + "/a.png"});
    EXPECT_EQ(same.exitCode, 2);
    EXPECT_TRUE(same.err.contains("is the input file")) << same.errText();
    EXPECT_EQ(Entries(in), before);
    // The list of names would look the same after an overwrite, so the content is checked too.
    EXPECT_EQ(ReadAll(in + "/a.png"), original);
}

TEST(SemaroCliFiles, AFolderRunKeepsWithinTheMemoryLimit)
{
    if (!kAddressSpaceLimits)
        GTEST_SKIP() << "address-space limits do not apply to sanitizer builds";
    // Sixteen photos of 6 MP, 36 MB each as documents: under the limit all
    // of them could not stay in memory; the runs that fit the limit can.
    QTemporaryDir dir;
    const QByteArray photo = QByteArray::fromStdString(CraftedImages::ZeroPng(3000, 2000, 8, 2));
    QStringList args = {"enhance", "--threads", "2", "--mode", "AutoLevels", "--output-dir", dir.filePath("out")};
    for (int i = 0; i < 16; ++i) {
        // The path just appended is also the one written to, through args.back(), so the argument
        // list and the files on disk cannot drift apart.
        args << dir.filePath(QString("photo%1.png").arg(i));
        ASSERT_TRUE(WriteAll(args.back(), photo));
    }
    ASSERT_TRUE(QDir().mkpath(dir.filePath("out")));
    SToolOptions limited;
    // Sixteen documents of 36 MB make 576 MB, which nearly fills this limit before the program
    // itself, its threads and the results take their share.
    limited.addressSpaceKb = 600000;
    const SToolRun run = Semaro(args, limited);
    EXPECT_EQ(run.exitCode, 0) << run.errText();
    EXPECT_EQ(Entries(dir.filePath("out")).size(), 16);
}

TEST(SemaroCliFiles, JpegKeepsSizeOrientationAndProfileAndFollowsTheQuality)
{
    QTemporaryDir dir;
    // The sample photo with an Exif orientation added after its start marker.
    QByteArray photo = ReadAll(kRocket);
    photo.insert(2, ExifOrientation6());
    const QString input = dir.filePath("photo.jpg");
    ASSERT_TRUE(WriteAll(input, photo));
    const QString output = dir.filePath("out.jpg");
    const SToolRun run = Semaro({"enhance", input, output});
    ASSERT_EQ(run.exitCode, 0) << run.errText();

    // As another reader sees it.
    QImageReader in(input), out(output);
    // QImageReader does not apply the orientation unless told to, so this compares the stored
    // sizes. Together with the next check it shows that the pixels were not turned and the tag
    // still asks for the rotation.
    EXPECT_EQ(out.size(), in.size());
    EXPECT_EQ(out.transformation(), QImageIOHandler::TransformationRotate90);
    const QImage before = QImageReader(input).read(), after = QImageReader(output).read();
    ASSERT_FALSE(after.isNull());
    // Makes sure there is a profile to keep; otherwise the next comparison could pass with two
    // empty ones.
    EXPECT_FALSE(before.colorSpace().iccProfile().isEmpty());
    EXPECT_EQ(after.colorSpace().iccProfile(), before.colorSpace().iccProfile());
    EXPECT_EQ(ReadDocument(output).exif(), ReadDocument(input).exif());

    // Lower quality, smaller file; the default is 92.
    qint64 larger = std::numeric_limits<qint64>::max();
    // The qualities must stay in descending order, as each file has to be strictly smaller than
    // the one before it. The first is compared with the largest possible value and so passes.
    for (const char* quality : {"98", "92", "60", "20"}) {
        const QString file = dir.filePath(QString("q%1.jpg").arg(quality));
        ASSERT_EQ(Semaro({"enhance", "--quality", quality, input, file}).exitCode, 0);
        const qint64 size = QFileInfo(file).size();
        EXPECT_LT(size, larger) << "quality " << quality;
        larger = size;
    }
    EXPECT_EQ(ReadAll(dir.filePath("q92.jpg")), ReadAll(output));
    EXPECT_EQ(Semaro({"enhance", "--quality", "101", input, output}).exitCode, 2);
}

TEST(SemaroCliFiles, MontageNeverWritesOverAnInputAndStaysBounded)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.png"), b = dir.filePath("b.ppm");
    ASSERT_TRUE(QFile::copy(kCamera, a));
    WritePpm(dir, "b.ppm", 60, 30);
    const QByteArray original = ReadAll(a);

    const SToolRun sheet = Semaro({"montage", "--height", "50", "--gap", "4", dir.filePath("sheet.jpg"), a, b});
    ASSERT_EQ(sheet.exitCode, 0) << sheet.errText();
    // Scaled to height 50, the square image becomes 50 wide and the 60 x 30 one 60 * 50 / 30 =
    // 100. With one gap of 4 between them the sheet is 154 x 50.
    EXPECT_EQ(QImageReader(dir.filePath("sheet.jpg")).size(), QSize(50 + 4 + 100, 50)); // 512 x 512 and 60 x 30

    struct Case
    {
        QStringList args;
        QString message;
    };
    // One pixel high, so scaling to height 10000 would make it 40 * 10000 = 400000 pixels wide,
    // far above the 32767 in the expected message.
    CHostDocument line(40, 1, 3, 8);
    std::string error;
    ASSERT_TRUE(CImageFiles::Write(line, dir.filePath("line.png").toStdString(), error)) << error;
    const std::vector<Case> refused = {
        {{"montage", a, a, b}, "is the input file"},
        {{"montage", "--height", "10000", dir.filePath("wide.png"), dir.filePath("line.png")}, "larger than 32767"},
    };
    // Taken after the sheet and the line image exist, so a new name in a later listing can only
    // come from a refused run.
    const QStringList before = Entries(dir.path());
    for (const Case& k : refused) {
        SCOPED_TRACE(k.args.join(' ').toStdString());
        // The address-space limit makes sure that the size is refused by calculation: a tool that
        // first tried to allocate the huge sheet would run into the limit instead of giving the
        // expected message.
        const SToolRun run = Semaro(k.args, [] {
            SToolOptions limited;
            limited.addressSpaceKb = kToolAddressSpaceKb;
            return limited;
        }());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(QString::fromUtf8(run.err).contains(k.message)) << run.errText();
        EXPECT_EQ(Entries(dir.path()), before);
    }
    EXPECT_EQ(ReadAll(a), original);
}
