// The processing window's latencies on a real display (run under Xvfb by
// scripts/bench-window.sh, never by the tests): the real Advanced window on
// a photo, its previews beside it, worked through its event queue as input
// arrives from the window system. Measures
//   - the engine's own run of the record the window runs;
//   - from the end of the auto-refresh timer, and from a Refresh click, to
//     the final processed preview on the screen;
//   - how long Stop, a zoom, a scroll and Cancel take during a run.
// Clicks and drags are posted into the window's event queue from a second
// thread at a chosen moment, as the window system's input would arrive.
#include "Core/CThreadedCore.h"
#include "Core/CThreadedCore_Semaro.h"
#include "Core/CUnattendedRun.h"
#include "Library/Utility/CARGBPlaneProxyDirect.h"
#include "Utility/CARGBPlane.h"
#include "gui/CDlgDualPreviewImpl.h"
#include "gui/CDlgSettingsImpl.h"
#include "gui/CSemaroSliderBlockImpl.h"
#include "gui/CSignaledGraphicsView.h"
#include "gui/IWgtPane.h"
#include "gui/SemaroGuiResources.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

std::string range(const std::vector<double>& v)
{
    if (v.empty())
        return "-";
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    char text[96];
    std::snprintf(text, sizeof text, "%.0f ms (%.0f to %.0f)", median(v), *lo, *hi);
    return text;
}

std::unique_ptr<CARGBPlane> loadPhoto(const char* path)
{
    const QImage image = QImage(QString::fromLocal8Bit(path)).convertToFormat(QImage::Format_RGB888);
    if (image.isNull())
        return nullptr;
    auto plane = std::make_unique<CARGBPlane>(image.width(), image.height(), "window bench photo");
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const size_t i = static_cast<size_t>(image.width()) * y + x;
            plane->mRed[i] = row[3 * x];
            plane->mGreen[i] = row[3 * x + 1];
            plane->mBlue[i] = row[3 * x + 2];
        }
    }
    plane->mColorMode = 1;
    return plane;
}

// The engine alone: the driver on copies of the photo, its step reports
// answered at once.
double engineMs(const CARGBPlane& photo, const CUserParamsPhotoshop& params)
{
    CARGBPlane in(photo, "engine input");
    CARGBPlane out(photo, "engine output");
    CThreadedCore_Semaro core(&in, &out);
    CUnattendedRun run(core, params);
    const Clock::time_point start = Clock::now();
    run.run();
    return msBetween(start, Clock::now());
}

// Notes when the processed picture has last been painted on the screen: the
// paint is delivered from here so that its end can be timed.
class CPaintWatch : public QObject
{
public:
    explicit CPaintWatch(QWidget* viewport)
        : mViewport(viewport)
    {
        viewport->installEventFilter(this);
    }
    std::vector<Clock::time_point> ends;

    // The end of the first paint after a moment, or none yet.
    Clock::time_point firstAfter(Clock::time_point moment) const
    {
        const auto it = std::upper_bound(ends.begin(), ends.end(), moment);
        return it == ends.end() ? Clock::time_point{} : *it;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != mViewport || event->type() != QEvent::Paint || mInside)
            return false;
        mInside = true;
        QCoreApplication::sendEvent(watched, event);
        mInside = false;
        ends.push_back(Clock::now());
        return true;
    }

private:
    QWidget* mViewport;
    bool mInside = false;
};

// Notes when a timer runs out, before its timeout is handled.
class CTimerWatch : public QObject
{
public:
    Clock::time_point lastEnd{};

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Timer)
            lastEnd = Clock::now();
        return false;
    }
};

// Posts work into the window's event queue from another thread after a
// delay, as input from the window system arrives while the window is busy.
class CLater
{
public:
    CLater(int delayMs, std::function<void()> post)
        : mThread([delayMs, post = std::move(post), this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            posted = Clock::now();
            post();
            done = true;
        })
    {
    }
    ~CLater() { mThread.join(); }
    std::atomic<bool> done{false};
    Clock::time_point posted;

private:
    std::thread mThread;
};

void postClick(QAbstractButton* button)
{
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

void postDrag(QWidget* viewport, QPoint from, QPoint to)
{
    const auto post = [viewport](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QCoreApplication::postEvent(viewport, new QMouseEvent(type, QPointF(at), viewport->mapToGlobal(QPointF(at)),
                                                              Qt::LeftButton, buttons, Qt::NoModifier));
    };
    post(QEvent::MouseButtonPress, from, Qt::LeftButton);
    post(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    post(QEvent::MouseMove, to, Qt::LeftButton);
    post(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

struct SFigures
{
    std::vector<double> engine, timer, refresh, stop, stopRun, zoom, scroll, cancel;
    // The auto-refresh case in parts: to the run's start, the run, to the picture.
    std::vector<double> timerToRun, run, runToShown;
    double fullRunMs = 0;
    int steps = 0;
};

class CBenchWindow
{
public:
    CBenchWindow(const CARGBPlane& photo, int runs, QSize previewSize)
        : mPhoto(photo)
        , mRuns(runs)
        , mPreviewSize(previewSize)
    {
    }

    // Runs every measurement inside the window; false when the window did
    // not behave as measured.
    // The whole script, or (cancelOnly) a window opened to be cancelled
    // during a run, once more.
    bool run(SFigures& figures, bool cancelOnly = false)
    {
        CARGBPlane in(mPhoto, "window input");
        CARGBPlane out(mPhoto, "window output");
        CARGBPlaneProxyDirect proxy(mPhoto);
        CDlgSettingsImpl window(GUIMode_Advanced, &in, &out);
        mWindow = &window;
        bool ok = false;
        QObject::connect(&window, &CDlgSettingsImpl::threadedCoreCreated, &window, [this](CThreadedCore* core) {
            QObject::connect(core, &CThreadedCore::started, core, [this] {
                ++mRunsStarted;
                mRunStart = Clock::now();
            });
            QObject::connect(core, &CThreadedCore::finished, core, [this] {
                mRunEnd = Clock::now();
                ++mRunsEnded;
            });
            QObject::connect(core, &CThreadedCore::stepDone, core, [this] { ++mStepReports; });
        });
        QTimer::singleShot(0, &window, [&] {
            ok = setUp() && (cancelOnly ? cancelDuringARun(figures) : script(figures) && cancelDuringARun(figures));
            if (!ok)
                std::fprintf(stderr, "semaro-bench-window: %s\n", mFailure.c_str());
            window.reject();
        });
        window.runDialog();
        mWindow = nullptr;
        return ok;
    }

private:
    bool fail(const char* what)
    {
        mFailure = what;
        return false;
    }

    bool idle() const { return !mWindow->isProcessing(); }

    bool waitIdle()
    {
        return QTest::qWaitFor([&] { return idle(); }, 120000);
    }

    // Waits until the run has ended and the processed view has painted
    // after it (the window is usable again then); the end of that paint.
    bool waitFinalPreview(Clock::time_point& at)
    {
        if (!QTest::qWaitFor([&] { return idle() && mWindow->previewUpToDate(); }, 120000))
            return false;
        if (!QTest::qWaitFor([&] { return mPaints->firstAfter(mRunEnd) != Clock::time_point{}; }, 10000))
            return false;
        at = mPaints->firstAfter(mRunEnd);
        return true;
    }

    // A change of the controls; alternates so that every run has work.
    void change()
    {
        static int flip = 0;
        mSaturation->setValue(++flip % 2 ? 700 : 600);
    }

    bool setUp()
    {
        CDlgSettingsImpl& w = *mWindow;
        if (!QTest::qWaitFor([&] { return w.dualPreview() && w.dualPreview()->isVisible(); }, 30000))
            return fail("the previews never showed");
        w.move(20, 20);
        w.dualPreview()->resize(mPreviewSize);
        w.dualPreview()->move(20, 20);
        w.move(20, 40 + mPreviewSize.height() + 40);
        mPaints = std::make_unique<CPaintWatch>(w.processedView()->viewport());
        // The timer's own event comes before the window's handler runs.
        for (QTimer* timer : w.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
            timer->installEventFilter(&mTimerWatch);
        mSaturation = w.pane()->findChild<CSemaroSliderBlockImpl*>(QStringLiteral("sldrSaturation"));
        if (!mSaturation)
            return fail("no saturation control");
        QTest::qWait(300);
        if (!waitIdle())
            return fail("the first run never ended");
        return true;
    }

    // 40 % into the engine's time: when input comes during a run.
    int duringARun() const { return std::max(20, static_cast<int>(mEngineMs * 0.4)); }

    bool script(SFigures& f)
    {
        CDlgSettingsImpl& w = *mWindow;

        // The engine on the record the window runs.
        w.chkBxAutoRefresh->setChecked(false);
        w.on_chkBxAutoRefresh_clicked(false);
        change();
        w.btnRefresh->click();
        if (!waitIdle())
            return fail("a run never ended");
        CUserParamsPhotoshop record = w.core()->params();
        record.mUserCanceled = false;
        for (int i = 0; i < mRuns; ++i)
            f.engine.push_back(engineMs(mPhoto, record));
        mEngineMs = median(f.engine);

        // Auto-refresh: from the timer's end to the final preview.
        w.chkBxAutoRefresh->setChecked(true);
        w.on_chkBxAutoRefresh_clicked(true);
        for (int i = 0; i < mRuns; ++i) {
            QTest::qWait(200);
            mTimerWatch.lastEnd = {};
            const int steps = mStepReports;
            const int started = mRunsStarted;
            change();
            if (!QTest::qWaitFor([&] { return mRunsStarted > started; }, 10000))
                return fail("the auto-refresh timer never ran out");
            Clock::time_point shown;
            if (!waitFinalPreview(shown))
                return fail("the auto-refreshed preview never showed");
            f.timer.push_back(msBetween(mTimerWatch.lastEnd, shown));
            f.timerToRun.push_back(msBetween(mTimerWatch.lastEnd, mRunStart));
            f.run.push_back(msBetween(mRunStart, mRunEnd));
            f.runToShown.push_back(msBetween(mRunEnd, shown));
            f.steps = mStepReports - steps;
        }

        // A Refresh click, posted as input arrives.
        w.chkBxAutoRefresh->setChecked(false);
        w.on_chkBxAutoRefresh_clicked(false);
        for (int i = 0; i < mRuns; ++i) {
            QTest::qWait(200);
            change();
            Clock::time_point posted, shown;
            {
                CLater click(0, [&] { postClick(w.btnRefresh); });
                if (!QTest::qWaitFor([&] { return click.done.load(); }))
                    return fail("a click was never posted");
                posted = click.posted;
            }
            if (!waitFinalPreview(shown))
                return fail("the refreshed preview never showed");
            f.refresh.push_back(msBetween(posted, shown));
        }
        f.fullRunMs = median(f.refresh);

        // During a run, 40 % into the engine's time: from the input to what
        // the user waits for.
        const int into = duringARun();
        struct SDuring
        {
            const char* what;
            std::vector<double>* figures;
            std::function<void()> post;
            // The moment the input's effect is on the screen, or none yet.
            std::function<Clock::time_point()> effect;
        };
        Clock::time_point handled{};
        const auto paintAfterHandled = [&] {
            return handled != Clock::time_point{} ? mPaints->firstAfter(handled) : Clock::time_point{};
        };
        QObject::connect(w.btnZoomIn, &QAbstractButton::clicked, &w, [&] { handled = Clock::now(); });
        QObject::connect(w.btnZoomOut, &QAbstractButton::clicked, &w, [&] { handled = Clock::now(); });
        QObject::connect(w.processedView(), &CSignaledGraphicsView::scrolledBy, &w, [&] { handled = Clock::now(); });
        bool zoomIn = true;
        QWidget* viewport = w.processedView()->viewport();
        const QPoint middle = viewport->rect().center();
        int drag = 0;
        const std::vector<SDuring> cases = {
            {"stop", &f.stop, [&] { postClick(w.btnStopProcessing); }, [&] { return idle() ? mRunEnd : Clock::time_point{}; }},
            {"zoom", &f.zoom,
             [&] {
                 postClick(zoomIn ? w.btnZoomIn : w.btnZoomOut);
                 zoomIn = !zoomIn;
             },
             paintAfterHandled},
            {"scroll", &f.scroll,
             [&] {
                 const QPoint step(++drag % 2 ? 40 : -40, 0);
                 postDrag(viewport, middle, middle + step);
             },
             paintAfterHandled},
        };
        // Scrolling needs a picture larger than its view.
        for (int i = 0; i < 3; ++i)
            w.btnZoomIn->click();
        for (const SDuring& c : cases)
            for (int i = 0; i < mRuns; ++i) {
                QTest::qWait(200);
                change();
                handled = {};
                const int ended = mRunsEnded;
                const Clock::time_point start = Clock::now();
                CLater input(into, c.post);
                w.btnRefresh->click();
                Clock::time_point at{};
                if (!QTest::qWaitFor([&] {
                        return idle() && mRunsEnded > ended && input.done.load() && (at = c.effect()) != Clock::time_point{};
                    }, 120000))
                    return fail(c.what);
                if (input.posted > mRunEnd)
                    return fail("a run ended before its input came");
                c.figures->push_back(msBetween(input.posted, at));
                if (c.figures == &f.stop)
                    f.stopRun.push_back(msBetween(start, mRunEnd));
            }

        return true;
    }

    // Cancel ends the window: from the click to the run's return with the
    // window gone.
    bool cancelDuringARun(SFigures& f)
    {
        CDlgSettingsImpl& w = *mWindow;
        const int into = duringARun();
        QTest::qWait(200);
        change();
        bool ended = false;
        Clock::time_point endedAt{};
        QObject::connect(&w, &QDialog::finished, &w, [&] {
            ended = true;
            endedAt = Clock::now();
        });
        CLater cancel(into, [&] { postClick(w.btnCancel); });
        w.btnRefresh->click();
        if (!QTest::qWaitFor([&] { return ended && idle() && cancel.done.load(); }, 120000))
            return fail("Cancel never ended the window");
        f.cancel.push_back(msBetween(cancel.posted, std::max(endedAt, mRunEnd)));
        return true;
    }

    const CARGBPlane& mPhoto;
    int mRuns;
    QSize mPreviewSize;
    CDlgSettingsImpl* mWindow = nullptr;
    double mEngineMs = 0;
    std::unique_ptr<CPaintWatch> mPaints;
    CSemaroSliderBlockImpl* mSaturation = nullptr;
    CTimerWatch mTimerWatch;
    Clock::time_point mRunStart{}, mRunEnd{};
    int mRunsStarted = 0, mRunsEnded = 0, mStepReports = 0;
    std::string mFailure;
};

const char kUsage[] = "usage: semaro-bench-window PHOTO [--runs N] [--preview WxH]\n";

} // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    QSize preview(1600, 560);
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--preview") == 0 && i + 1 < argc
                 && std::sscanf(argv[++i], "%dx%d", &preview.rwidth(), &preview.rheight()) == 2)
            continue;
        else if (!path && argv[i][0] != '-')
            path = argv[i];
        else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (!path) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    QCoreApplication::setOrganizationName("Norvane");
    QCoreApplication::setApplicationName("SemaroBenchWindow");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    InitSemaroGuiResources();
    const std::unique_ptr<CARGBPlane> photo = loadPhoto(path);
    if (!photo) {
        std::fprintf(stderr, "semaro-bench-window: cannot read %s\n", path);
        return 2;
    }
    std::printf("Processing window on %d x %d (%.1f MP), previews %d x %d, %d cores, median of %d runs\n",
                photo->mWidth, photo->mHeight, photo->ImageSize / 1e6, preview.width(), preview.height(),
                std::max(1u, std::thread::hardware_concurrency()), runs);
    SFigures f;
    CBenchWindow bench(*photo, runs, preview);
    if (!bench.run(f))
        return 1;
    for (int i = 1; i < runs; ++i)
        if (!bench.run(f, true))
            return 1;
    const double engine = median(f.engine);
    const double target = 1.3 * engine + 100;
    std::printf("  engine's own run of the window's record    %s\n", range(f.engine).c_str());
    std::printf("  auto-refresh timer's end to final preview  %s  (%d step reports; target %.0f ms)\n",
                range(f.timer).c_str(), f.steps, target);
    std::printf("    of which: to the run's start %s, the run %s, to the picture %s\n", range(f.timerToRun).c_str(),
                range(f.run).c_str(), range(f.runToShown).c_str());
    std::printf("  Refresh click to final preview             %s  (target %.0f ms)\n", range(f.refresh).c_str(),
                target);
    std::printf("  Stop during a run, to the run's return     %s  (the stopped run: %s; target 200 ms)\n",
                range(f.stop).c_str(), range(f.stopRun).c_str());
    std::printf("  zoom during a run, to the zoomed picture   %s\n", range(f.zoom).c_str());
    std::printf("  scroll during a run, to the moved picture  %s\n", range(f.scroll).c_str());
    std::printf("  Cancel during a run, to the window's end   %s\n", range(f.cancel).c_str());
    return 0;
}
