// GIMP runs the bridge with Semaro's windows on an X server, worked with
// the keyboard through xdotool: headless GIMP with a display (the
// plug-in's own windows only), then the whole GIMP interface once. Each
// start has a profile of its own and a time limit; every wait is for a
// condition, with a generous deadline.
#include "GimpSession.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 120000;
const char kMainWindowTitle[] = "^Semaro 2$";

bool HaveDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

bool HaveXdotool()
{
    return !QStandardPaths::findExecutable("xdotool").isEmpty();
}

// Whether xdotool did it; its output goes to output when given.
bool Xdotool(const QStringList& args, QString* output = nullptr)
{
    QProcess xdotool;
    xdotool.start("xdotool", args);
    if (!xdotool.waitForFinished(30000) || xdotool.exitStatus() != QProcess::NormalExit || xdotool.exitCode() != 0)
        return false;
    if (output)
        *output = QString::fromLocal8Bit(xdotool.readAllStandardOutput()).trimmed();
    return true;
}

// Polls a condition until it holds, or the deadline (or the end of gimp)
// comes first.
bool WaitFor(const std::function<bool()>& condition, QProcess* gimp = nullptr)
{
    QDeadlineTimer deadline(kWaitMs);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        if (gimp && gimp->state() == QProcess::NotRunning)
            return condition();
        QThread::msleep(50);
    }
    return false;
}

// The visible windows whose name matches the pattern.
QStringList Windows(const QString& pattern)
{
    QString found;
    if (!Xdotool({"search", "--onlyvisible", "--name", pattern}, &found) || found.isEmpty())
        return QStringList();
    return found.split('\n');
}

// Waits for a visible window of that name other than the ones given.
QString NewWindow(const QString& pattern, const QStringList& seen, QProcess& gimp)
{
    QString id;
    WaitFor([&] {
        for (const QString& w : Windows(pattern))
            if (!seen.contains(w)) {
                id = w;
                return true;
            }
        return false;
    }, &gimp);
    return id;
}

bool Press(const QString& window, const QString& key)
{
    return Xdotool({"windowfocus", "--sync", window}) && Xdotool({"key", key});
}

void ExpectSameFile(const QString& actual, const CHostDocument& expected)
{
    std::string error;
    const CHostDocument a = ReadImage(actual, error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(a.sampleDifference(expected), "");
}

// What GIMP said, once it is made to end.
std::string Stopped(GimpSession& gimp)
{
    gimp.process().terminate();
    gimp.finish();
    return gimp.output().toStdString();
}

// An X server resets when its last client leaves, and refuses whoever
// connects meanwhile. Headless GIMP holds no connection, so between two of
// the plug-in's windows only this one keeps the server up.
class CDisplayHold
{
public:
    bool start()
    {
        mProcess.start("xprop", {"-root", "-spy", "_NET_SUPPORTING_WM_CHECK"});
        // It prints the property once it is connected.
        return mProcess.waitForStarted() && mProcess.waitForReadyRead(kWaitMs);
    }
    ~CDisplayHold()
    {
        if (mProcess.state() != QProcess::NotRunning) {
            mProcess.kill();
            mProcess.waitForFinished();
        }
    }

private:
    QProcess mProcess;
};

class GimpWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!HaveDisplay() || !HaveXdotool() || QStandardPaths::findExecutable("xprop").isEmpty())
            GTEST_SKIP() << "needs an X display, xdotool and xprop";
        ASSERT_TRUE(display.start()) << "xprop cannot hold the display";
        ASSERT_TRUE(gimp.ready());
        photo = gimp.file("photo.png");
        ASSERT_TRUE(QFile::copy(SEMARO_EXAMPLES_DIR "/coffee.png", photo));
        std::string error;
        original = ReadImage(photo, error);
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_EQ(Enhance(photo, gimp.file("automatic.png"), "Automatic"), "");
        automatic = ReadImage(gimp.file("automatic.png"), error);
        ASSERT_TRUE(error.empty()) << error;
    }

    CDisplayHold display;
    GimpSession gimp;
    QString photo;
    CHostDocument original;
    CHostDocument automatic;
};

TEST_F(GimpWindowsTest, SpaceConfirmsAutomaticEscapeLeavesTheImageAndTheLastValuesRepeatIt)
{
    const QString onOpen = "(let* ((img (car (vector->list (cadr (gimp-image-list))))) "
                           "(d (car (gimp-image-get-active-drawable img)))) ";
    gimp.start({
        Scheme::OnImage(photo, "(plug-in-semaro RUN-INTERACTIVE img d)", gimp.file("space.png")),
        "(gimp-file-load RUN-NONINTERACTIVE " + Scheme::Quote(photo) + " " + Scheme::Quote(photo) + ")",
        onOpen + "(plug-in-semaro RUN-INTERACTIVE img d))",
        Scheme::ExportOnlyImageAndClose(gimp.file("escape.png")),
        Scheme::OnImage(photo, "(plug-in-semaro RUN-WITH-LAST-VALS img d)", gimp.file("last.png")),
    });

    // The main window opens with the focus on Automatic.
    const QString first = NewWindow(kMainWindowTitle, {}, gimp.process());
    ASSERT_FALSE(first.isEmpty()) << "no Semaro window\n" << Stopped(gimp);
    ASSERT_TRUE(Press(first, "space"));
    // The next start's window may get the same id: the first must go first.
    ASSERT_TRUE(WaitFor([] { return Windows(kMainWindowTitle).isEmpty(); }, &gimp.process()));
    const QString second = NewWindow(kMainWindowTitle, {}, gimp.process());
    ASSERT_FALSE(second.isEmpty()) << "no second Semaro window\n" << Stopped(gimp);
    ASSERT_TRUE(Press(second, "Escape"));
    ASSERT_TRUE(gimp.finish()) << gimp.output().toStdString();

    const std::vector<QString> results = gimp.results();
    EXPECT_EQ(gimp.plugInProblems().toStdString(), "");
    ASSERT_EQ(results.size(), 5u) << gimp.output().toStdString();
    EXPECT_EQ(results[0].toStdString(), "");
    ExpectSameFile(gimp.file("space.png"), automatic);
    {
        SCOPED_TRACE("Escape: the call is cancelled (which Script-Fu does not count as an error), the image as "
                     "it was");
        EXPECT_TRUE(results[2].isEmpty() || results[2].contains("cancel")) << results[2].toStdString();
        ExpectSameFile(gimp.file("escape.png"), original);
    }
    {
        SCOPED_TRACE("the last values: the confirmed Automatic again, with no window");
        EXPECT_EQ(results[4].toStdString(), "");
        ExpectSameFile(gimp.file("last.png"), automatic);
        EXPECT_EQ(Windows(kMainWindowTitle).size(), 0);
    }
}

// A window manager for the whole interface: it gives new windows the
// focus, as on a desktop. Stopped at the end of the test.
class CWindowManager
{
public:
    bool start()
    {
        if (QStandardPaths::findExecutable("openbox").isEmpty() || QStandardPaths::findExecutable("xprop").isEmpty())
            return false;
        mProcess.start("openbox", {"--sm-disable"});
        return mProcess.waitForStarted() && WaitFor([] {
                   QProcess xprop;
                   xprop.start("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
                   return xprop.waitForFinished(30000) && xprop.readAll().contains("window id");
               });
    }
    ~CWindowManager()
    {
        if (mProcess.state() != QProcess::NotRunning) {
            mProcess.terminate();
            if (!mProcess.waitForFinished(10000))
                mProcess.kill();
            mProcess.waitForFinished();
        }
    }

private:
    QProcess mProcess;
};

// A piece of GIMP's image window as the X server shows it: in the upper
// left of the canvas at 100 %, clear of the progress window GIMP puts in
// the middle while a batch command waits.
QImage CanvasPiece(const QString& window)
{
    QProcess import;
    import.start("import", {"-silent", "-window", window, "png:-"});
    if (!import.waitForFinished(30000) || import.exitCode() != 0)
        return QImage();
    const QImage shot = QImage::fromData(import.readAllStandardOutput(), "PNG");
    if (shot.isNull())
        return shot;
    return shot.copy(shot.width() * 22 / 100, shot.height() * 28 / 100, 240, 60).convertToFormat(QImage::Format_RGB888);
}

// Whether the piece shows the image's pixels from the offset on, exactly.
bool Shows(const QImage& piece, const CHostDocument& image, int left, int top)
{
    if (piece.isNull() || left < 0 || top < 0 || left + piece.width() > image.width() ||
        top + piece.height() > image.height())
        return false;
    for (int y = 0; y < piece.height(); ++y)
        for (int x = 0; x < piece.width(); ++x) {
            const QRgb p = piece.pixel(x, y);
            if (qRed(p) != image.sample(0, left + x, top + y) || qGreen(p) != image.sample(1, left + x, top + y) ||
                qBlue(p) != image.sample(2, left + x, top + y))
                return false;
        }
    return true;
}

// Where in the image the piece is, if it shows the image exactly.
bool Locate(const QImage& piece, const CHostDocument& image, int& left, int& top)
{
    if (piece.isNull())
        return false;
    for (top = 0; top + piece.height() <= image.height(); ++top)
        for (left = 0; left + piece.width() <= image.width(); ++left)
            if (Shows(piece.copy(0, 0, piece.width(), 1), image, left, top) && Shows(piece, image, left, top))
                return true;
    return false;
}

// A named pipe that a batch command waits on (GIMP's PNM loader reads an
// image from it): the test lets the command go on. Every reader that comes
// is handed a 1 x 1 image, until the command has done what it was waiting
// for.
class CGate
{
public:
    explicit CGate(const QString& path) : mPath(path)
    {
        mMade = ::mkfifo(path.toLocal8Bit().constData(), 0600) == 0;
        // A reader that closes before the write must not end the test.
        std::signal(SIGPIPE, SIG_IGN);
    }
    bool made() const { return mMade; }
    bool open(const std::function<bool()>& done, QProcess& gimp)
    {
        static const char kImage[] = "P6\n1 1\n255\n\0\0\0";
        return WaitFor([&] {
            const int fd = ::open(mPath.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                // A reader gone meanwhile is no failure: the next one is served.
                const ssize_t written = ::write(fd, kImage, sizeof kImage - 1);
                (void)written;
                ::close(fd);
            }
            return done();
        }, &gimp);
    }

private:
    QString mPath;
    bool mMade = false;
};

TEST_F(GimpWindowsTest, TheWholeInterfaceRunsTheMenuEntryAndOneUndoRestoresTheImage)
{
    CWindowManager manager;
    if (!manager.start())
        GTEST_SKIP() << "needs openbox and xprop";
    if (QStandardPaths::findExecutable("import").isEmpty())
        GTEST_SKIP() << "needs ImageMagick's import";
    CGate applied(gimp.file("applied.ppm")), undone(gimp.file("undone.ppm"));
    ASSERT_TRUE(applied.made() && undone.made());

    // Each gate's command exports the image once the test lets it go on.
    auto exportAfter = [&](const QString& gate, const QString& output) {
        // The loader itself: GIMP's own look at the file's start would
        // wait for the pipe in GIMP's main loop, and the windows with it.
        return "(let* ((g (car (file-pnm-load RUN-NONINTERACTIVE " + Scheme::Quote(gate) + " " +
               Scheme::Quote(gate) + "))) (img (begin (gimp-image-delete g) "
               "(car (vector->list (cadr (gimp-image-list)))))) (d (car (gimp-image-get-active-drawable img)))) "
               "(file-png-save2 RUN-NONINTERACTIVE img d " + Scheme::Quote(output) + " " + Scheme::Quote(output) +
               " 0 9 0 0 0 0 0 0 1))";
    };
    gimp.start({"(gimp-display-new (car (gimp-file-load RUN-NONINTERACTIVE " + Scheme::Quote(photo) + " " +
                    Scheme::Quote(photo) + ")))",
                exportAfter(gimp.file("applied.ppm"), gimp.file("applied.png")),
                exportAfter(gimp.file("undone.ppm"), gimp.file("undone.png"))},
               GimpSession::Kind::Full);

    const QString image = NewWindow("photo\\.png.*GIMP", {}, gimp.process());
    ASSERT_FALSE(image.isEmpty()) << "no image window";
    ASSERT_TRUE(Xdotool({"windowactivate", "--sync", image}));
    // The canvas shows the photo at 100 %, with the display's colours
    // those of the image: the piece is found in it pixel for pixel.
    int left = -1, top = -1;
    ASSERT_TRUE(WaitFor([&] { return Locate(CanvasPiece(image), original, left, top); }, &gimp.process()))
        << "the canvas does not show the photo\n" << Stopped(gimp);

    // The menu entry, through GIMP's search of its menu actions. GIMP may
    // still be giving its windows their place: the key is pressed again
    // (on the image window) until the search opens.
    QString search;
    for (int attempt = 0; attempt < 20 && search.isEmpty(); ++attempt) {
        ASSERT_TRUE(Xdotool({"windowactivate", "--sync", image}) && Xdotool({"key", "slash"}));
        QDeadlineTimer retry(5000);
        while (search.isEmpty() && !retry.hasExpired() && gimp.process().state() == QProcess::Running) {
            const QStringList found = Windows("^Search Actions$");
            if (!found.isEmpty())
                search = found.first();
            else
                QThread::msleep(50);
        }
    }
    ASSERT_FALSE(search.isEmpty()) << "no action search\n" << Stopped(gimp);
    ASSERT_TRUE(Xdotool({"windowactivate", "--sync", search}));
    ASSERT_TRUE(Xdotool({"type", "Semaro"}) && Xdotool({"key", "Return"}));

    const QString semaro = NewWindow(kMainWindowTitle, {}, gimp.process());
    ASSERT_FALSE(semaro.isEmpty()) << "no Semaro window";
    {
        SCOPED_TRACE("Semaro's window belongs to the image window");
        QProcess xprop;
        xprop.start("xprop", {"-id", semaro, "WM_TRANSIENT_FOR"});
        ASSERT_TRUE(xprop.waitForFinished(30000));
        const QString said = QString::fromLocal8Bit(xprop.readAll());
        EXPECT_TRUE(said.contains(QString::number(image.toULongLong(), 16))) << said.toStdString();
    }
    ASSERT_TRUE(Press(semaro, "space"));
    // Only the enhanced image shows there: a window of Semaro's passing
    // over it does not count.
    ASSERT_TRUE(WaitFor([&] { return Shows(CanvasPiece(image), automatic, left, top); }, &gimp.process()))
        << "the canvas does not show Automatic's result\n" << Stopped(gimp);
    std::string error;
    auto exported = [&](const QString& name) { return !ReadImage(gimp.file(name), error).empty(); };
    ASSERT_TRUE(applied.open([&] { return exported("applied.png"); }, gimp.process())) << error;

    ASSERT_TRUE(Xdotool({"windowactivate", "--sync", image}) && Xdotool({"key", "ctrl+z"}));
    ASSERT_TRUE(WaitFor([&] { return Shows(CanvasPiece(image), original, left, top); }, &gimp.process()))
        << "the undo did not show\n" << Stopped(gimp);
    ASSERT_TRUE(undone.open([&] { return exported("undone.png"); }, gimp.process())) << error;
    ASSERT_TRUE(gimp.finish()) << gimp.output().toStdString();
    EXPECT_EQ(gimp.plugInProblems().toStdString(), "");

    ExpectSameFile(gimp.file("applied.png"), automatic);
    ExpectSameFile(gimp.file("undone.png"), original);
}

} // namespace
