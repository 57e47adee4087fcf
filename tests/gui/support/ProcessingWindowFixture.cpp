/*
 * Runs the processing window's drivers with and without the window, so that a test can compare the
 * two results. SPhoto makes the planes and AdvancedRecord the settings. The two reference
 * functions pass copies of a plane and those settings to runDriver, which works through a driver
 * on the calling thread. For the window itself, RunInteractive plays a script inside the modal
 * loop while CRunWatch records its runs and CBoxAnswers replies to the message boxes. Both of
 * these must be constructed before the window starts whatever they are to catch.
 */
#include "ProcessingWindowFixture.h"

#include "PlaneFixture.h"

#include "Core/CThreadedCore_FinalTouch.h"
#include "Core/CThreadedCore_Semaro.h"
#include "Library/Utility/CARGBPlaneProxyDirect.h"
#include "gui/CDlgDualPreviewImpl.h"
#include "gui/CDlgSettingsImpl.h"
#include "gui/CDlgSinglePreviewImpl.h"
#include "gui/CWgtPaneAdvancedImpl.h"
#include "presets/CPresetStore.h"

#include <QSettings>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
constexpr int kWidth = 64;
constexpr int kHeight = 48;

std::unique_ptr<CARGBPlane> runDriver(CThreadedCore& core, const CARGBPlane& out, const CUserParamsPhotoshop& params)
{
    // No window answers the step reports here, so each is answered at once with a permit; a driver
    // waiting for one would otherwise block run(). Since run() is called directly, the slot runs
    // inside the emit and needs no event loop.
    QObject::connect(&core, &CThreadedCore::stepDone, &core,
                     [&core](int, int, const QString&) { core.stepSemaphore().release(); });
    core.setParams(params);
    core.run();
    return std::make_unique<CARGBPlane>(out, "reference result");
}
} // namespace

SPhoto::SPhoto()
{
    // Scaled to 72 x 48, then cropped to 64 x 48.
    const std::unique_ptr<CARGBPlane> scaled = LoadSamplePlane("coffee.png", 72);
    // The 8 spare columns are split evenly: x = 0 reads column 4 and x = 63 reads column 67 of 72.
    original = MakePlaneFrom(kWidth, kHeight, [&](int x, int y) { return PixelAt(*scaled, x + 4, y); });
    in = std::make_unique<CARGBPlane>(*original, "input");
    out = std::make_unique<CARGBPlane>(*original, "output");
    proxy = std::make_unique<CARGBPlaneProxyDirect>(*original);
}

SPhoto::~SPhoto() = default;

CUserParamsPhotoshop AdvancedRecord(const QString& preset, const std::function<void(QWidget& pane)>& change)
{
    CWgtPaneAdvancedImpl pane(nullptr);
    CPresetStore& store = CPresetStore::instance();
    if (store.isFactoryPreset(preset))
        pane.resetToFactory(preset);
    // A stored record goes on top of the factory values, so the order of these two steps matters.
    if (const std::optional<CPresetRecord> stored = store.load(GUIMode_Advanced, preset))
        pane.applyTo(*stored);
    if (change)
        change(pane);
    CUserParamsPhotoshop params(GUIMode_Advanced);
    pane.applyGUIParams(params);
    return params;
}

std::unique_ptr<CARGBPlane> SemaroReference(const CARGBPlane& start, const CUserParamsPhotoshop& params)
{
    CARGBPlane in(start, "reference input");
    CARGBPlane out(start, "reference output");
    CThreadedCore_Semaro core(&in, &out);
    return runDriver(core, out, params);
}

std::unique_ptr<CARGBPlane> FinalTouchReference(const CARGBPlane& start, const CUserParamsPhotoshop& params)
{
    CARGBPlane in(start, "reference input");
    CARGBPlane out(start, "reference output");
    CThreadedCore_FinalTouch core(&in, &out);
    return runDriver(core, out, params);
}

CRunWatch::CRunWatch(CDlgSettingsImpl& window)
    : mWindow(window)
{
    // Connects at the creation of a driver, before its run can start. Runs one after another keep
    // maxDepth at 1; a second run begun before the first has finished raises it to 2.
    QObject::connect(&window, &CDlgSettingsImpl::threadedCoreCreated, this, [this](CThreadedCore* core) {
        QObject::connect(core, &CThreadedCore::started, this, [this] {
            ++started;
            maxDepth = std::max(maxDepth, ++depth);
        });
        QObject::connect(core, &CThreadedCore::finished, this, [this, core] {
            --depth;
            ++finished;
            ends.push_back({mWindow.previewUpToDate(), mWindow.isVisible(),
                            core->lastProcessingDone()});
        });
        QObject::connect(core, &CThreadedCore::stepDone, this, [this, core](int step, int total, const QString&) {
            if (onStep)
                onStep(*core, step, total);
        });
    });
}

void RunInteractive(CDlgSettingsImpl& window, const std::function<void()>& script)
{
    // Queued before runDialog(), which does not return until the window closes; the script could
    // not run after it.
    QTimer::singleShot(0, &window, [&window, script] {
        const bool restored = QTest::qWaitFor([&] {
            return window.dualPreview()
                   && (window.dualPreview()->isVisible() || window.originalPreview()->isVisible());
        });
        EXPECT_TRUE(restored) << "the window states were not restored";
        if (restored)
            script();
        // Reached after a failed wait too, so that runDialog() returns and the test does not hang.
        if (window.isVisible())
            window.reject();
    });
    window.runDialog();
}

CBoxAnswers::CBoxAnswers()
{
    SetMessageBoxHandler(&CBoxAnswers::answer, this);
}

CBoxAnswers::~CBoxAnswers()
{
    SetMessageBoxHandler(nullptr, nullptr);
}

bool CBoxAnswers::showed(const std::string& title, const std::string& text) const
{
    for (const SMessageBox& box : shown)
        if (box.title == title && box.text == text)
            return true;
    return false;
}

int CBoxAnswers::answer(const SMessageBox& box, void* user)
{
    auto* self = static_cast<CBoxAnswers*>(user);
    self->shown.push_back(box);
    // With one answer queued and two boxes shown, the first box takes the answer and the second
    // gets otherwise.
    if (self->answers.empty())
        return self->otherwise;
    const int a = self->answers.front();
    self->answers.pop_front();
    return a;
}

void ClearSettings()
{
    QSettings settings;
    settings.clear();
    settings.sync();
}
