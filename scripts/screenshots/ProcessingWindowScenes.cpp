// The processing window: the Advanced mode beside both previews, the Final
// Touch pane, and the progress display of a one-click run.
#include "CScreenshot.h"
#include "Scenes.h"

#include "Core/CThreadedCore.h"
#include "Library/Utility/CARGBPlaneProxyDirect.h"
#include "Utility/CARGBPlane.h"
#include "gui/CDlgDualPreviewImpl.h"
#include "gui/CDlgSettingsImpl.h"
#include "gui/CSemaroSliderBlockImpl.h"
#include "gui/CWgtPaneAdvancedImpl.h"
#include "gui/CWgtPaneFinalTouchImpl.h"

#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

const QPoint kWindowPos(40, 40);
// Pixels added to the edge of the window's frame to place the preview. QRect::bottom() and right()
// name the last pixel inside, so 16 leaves 15 free pixels between the two frames.
constexpr int kGap = 16;
const QSize kPreviewSize(760, 300);
constexpr int kPhotoWidth = 480;

// The window on a photo, run interactively; the script takes the pictures
// once the previews are up, then the window is cancelled.
void withProcessingWindow(const std::function<void(CDlgSettingsImpl&)>& script)
{
    std::unique_ptr<CARGBPlane> original = CScreenshot::samplePlane("coffee.png", kPhotoWidth);
    if (!original)
        return;
    CARGBPlane in(*original, "screenshot input");
    CARGBPlane out(*original, "screenshot output");
    // Declared before the window, so the proxy on the untouched photo is still there while the
    // window and its runs are destroyed.
    CARGBPlaneProxyDirect proxy(*original);
    CDlgSettingsImpl window(GUIMode_Advanced, &in, &out);
    window.setAutoRefreshInterval(0);
    // Queued now, but run only once runDialog() below is processing events. The lambda captures
    // locals by reference, which holds because runDialog() does not return before the window is
    // closed.
    QTimer::singleShot(0, &window, [&] {
        // qWaitFor keeps processing events while it polls and gives up after five seconds by
        // default. A timeout skips the script but still reaches reject(), without which
        // runDialog() would keep the program waiting.
        if (!QTest::qWaitFor([&] { return window.dualPreview() && window.dualPreview()->isVisible(); })) {
            std::fprintf(stderr, "semaro-screenshots: the previews never showed\n");
        } else {
            window.move(kWindowPos);
            CScreenshot::settle();
            CDlgDualPreviewImpl* dual = window.dualPreview();
            dual->resize(kPreviewSize);
            // The frame is read after settling, because a window manager may apply the move and
            // the decorations late.
            dual->move(kWindowPos.x(), window.frameGeometry().bottom() + kGap);
            CScreenshot::settle();
            script(window);
        }
        window.reject();
    });
    window.runDialog();
}

// Ends when the window is idle and its preview is current; idle with a stale preview does not
// count. A timeout is only reported on stderr, and the caller goes on to take its picture.
void waitForRun(CDlgSettingsImpl& window)
{
    if (!QTest::qWaitFor([&] { return !window.isProcessing() && window.previewUpToDate(); }))
        std::fprintf(stderr, "semaro-screenshots: a run did not end\n");
    CScreenshot::settle();
}

} // namespace

void sceneProcessingWindow(const CScreenshot& shot)
{
    withProcessingWindow([&](CDlgSettingsImpl& window) {
        window.lstBxPreset->setCurrentIndex(window.lstBxPreset->findText("Portrait"));
        window.btnRefresh->click();
        waitForRun(window);
        shot.save(CScreenshot::grabScreen(CScreenshot::areaOf({&window, window.dualPreview()})),
                  "processing-window");

        // Before and after in place: the same view at 100%, with Before held.
        QTest::keyClick(&window, Qt::Key_1, Qt::ControlModifier);
        CScreenshot::settle();
        // Measured once and used for both grabs, so the before and after pictures show exactly the
        // same part of the screen.
        const QRect pair = CScreenshot::areaOf({&window, window.dualPreview()});
        shot.save(CScreenshot::grabScreen(pair), "preview-after");
        // Press and release are sent apart: the button has to be down while the picture is taken.
        QTest::mousePress(window.btnShowOriginal, Qt::LeftButton);
        CScreenshot::settle();
        shot.save(CScreenshot::grabScreen(pair), "preview-before");
        QTest::mouseRelease(window.btnShowOriginal, Qt::LeftButton);
        QTest::keyClick(&window, Qt::Key_0, Qt::ControlModifier);
        CScreenshot::settle();

        // The cast gives null for another kind of pane and is not checked; it relies on the window
        // having been opened in GUIMode_Advanced.
        auto* pane = qobject_cast<CWgtPaneAdvancedImpl*>(window.pane());
        pane->btnExtendSettings->click();
        CScreenshot::settle();
        // The preview moves from below the window to its right, measured from the frame as it is
        // after the click.
        window.dualPreview()->move(window.frameGeometry().right() + kGap, kWindowPos.y());
        CScreenshot::settle();
        shot.save(CScreenshot::grabScreen(CScreenshot::areaOf({&window, window.dualPreview()})),
                  "processing-window-extended");
    });
}

void sceneFinalTouch(const CScreenshot& shot)
{
    withProcessingWindow([&](CDlgSettingsImpl& window) {
        window.btnRefresh->click();
        waitForRun(window);
        qobject_cast<CWgtPaneAdvancedImpl*>(window.pane())->btnFinalTouch->click();
        waitForRun(window);
        // The click on btnFinalTouch changes the pane, so pane() must be asked again after the
        // wait; the pane cast before the click is of another type.
        auto* pane = qobject_cast<CWgtPaneFinalTouchImpl*>(window.pane());
        pane->sldrPercContrast->setEnabled(true);
        pane->sldrPercContrast->setValue(300);
        pane->sldrPercShadowsRGB->setEnabled(true);
        pane->sldrPercShadowsRGB->setValue(120);
        waitForRun(window);
        window.dualPreview()->move(kWindowPos.x(), window.frameGeometry().bottom() + kGap);
        CScreenshot::settle();
        shot.save(CScreenshot::grabScreen(CScreenshot::areaOf({&window, window.dualPreview()})), "final-touch");
    });
}

void sceneOneClickProgress(const CScreenshot& shot)
{
    std::unique_ptr<CARGBPlane> original = CScreenshot::samplePlane("coffee.png", kPhotoWidth);
    if (!original)
        return;
    CARGBPlane in(*original, "screenshot input");
    CARGBPlane out(*original, "screenshot output");
    CARGBPlaneProxyDirect proxy(*original);
    CDlgSettingsImpl window(GUIMode_Automatic, &in, &out);
    bool taken = false;
    // Connecting when the core is announced catches its reports without the scene having to know
    // when the run begins.
    QObject::connect(&window, &CDlgSettingsImpl::threadedCoreCreated, &window, [&](CThreadedCore* core) {
        QObject::connect(core, &CThreadedCore::stepDone, &window, [&](int step, int total, const QString&) {
            // Takes the first report at or past the halfway point, for example step 17 of 34.
            // Reports with a total of 1 are left out because 1 / 2 is 0, so even step 0 of 1 would
            // pass as halfway.
            if (taken || total < 2 || step < total / 2)
                return;
            // Set before settling, so a report that is handled in the meantime cannot take a
            // second picture.
            taken = true;
            window.move(kWindowPos);
            CScreenshot::settle();
            shot.save(CScreenshot::grabScreen(CScreenshot::areaOf({&window})), "one-click-progress");
        });
    });
    // Nothing in this scene closes the window; it counts on the one-click run to end the dialog.
    window.runDialog();
}
