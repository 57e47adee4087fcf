// The main window with the real processing window on a small photo: which
// ends of the processing window give a result to write back, and which
// show a box.
#include "gui/CDlgCustomPresetImpl.h"
#include "gui/CDlgMainImpl.h"
#include "gui/CDlgSettingsImpl.h"
#include "Core/CThreadedCore.h"
#include "params/CUserParamsPhotoshop.h"

#include "MessageBoxRecorder.h"
#include "PlaneFixture.h"
#include "ProcessingWindowFixture.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// The real main window, as if a display showed it.
class CMainWindowOnScreen : public CDlgMainImpl
{
public:
    CMainWindowOnScreen(CARGBPlane* in, CARGBPlane* out) : CDlgMainImpl(0, in, out) {}

protected:
    bool canShowWindows() const override { return true; }
};

// Finds a window that the code under test opened itself. Gives null while no window of type T is
// shown, so callers can poll with it.
template <class T>
T* visibleWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<T*>(w); window && window->isVisible())
            return window;
    return nullptr;
}

// Runs action once, as soon as ready holds, from the event loop of
// whichever window is running then.
void once(std::function<bool()> ready, std::function<void()> action)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(0);
    // Captures by value, because once() returns before the timer first fires.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ready, action] {
        if (!ready())
            return;
        // Stopped before the action runs: the action may start an event loop of its own, where a
        // running timer would fire again and repeat it. deleteLater is used because the timer is
        // still emitting timeout.
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

// True once the preview exists and no processing is running, so a click lands on an idle window.
bool interactiveWindowUp()
{
    const CDlgSettingsImpl* s = visibleWindow<CDlgSettingsImpl>();
    return s && s->dualPreview() && !s->isProcessing();
}

TEST(MainWindowOutcomes, OnlyAConfirmedProcessingWindowGivesAResult)
{
    struct Case
    {
        const char* name;
        // A pointer to member, since the table is built before any main window exists.
        QPushButton* CDlgMainImpl::*button;
        // Pressing the button does not return until the windows it opened have ended, so their
        // input has to be queued with once() beforehand.
        std::function<void()> inProcessing; // arranged before the button is pressed
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"one-click run completed", &CDlgMainImpl::btnAutomatic, [] {}, true},
        {"rejected", &CDlgMainImpl::btnAdvanced,
         [] { once(interactiveWindowUp, [] { visibleWindow<CDlgSettingsImpl>()->btnCancel->click(); }); }, false},
        {"Escape during the final run", &CDlgMainImpl::btnAdvanced,
         [] {
             once(interactiveWindowUp, [] {
                 CDlgSettingsImpl* s = visibleWindow<CDlgSettingsImpl>();
                 // Connected before OK is clicked, so the final run cannot pass step 2 unobserved.
                 // Using s as context ends the connection with the window.
                 QObject::connect(s->core(), &CThreadedCore::stepDone, s, [s](int step, int, const QString&) {
                     if (step == 2 && s->isVisible())
                         QTest::keyClick(s, Qt::Key_Escape);
                 });
                 s->btnOK->click();
             });
         },
         false},
        {"failed one-click run", &CDlgMainImpl::btnAutomatic,
         [] {
             // A step of the pipeline fails; the final-run flag stays set.
             once([] { const auto* s = visibleWindow<CDlgSettingsImpl>(); return s && s->isProcessing(); }, [] {
                 // Waits for isProcessing rather than interactiveWindowUp, because the one-click
                 // run has to be caught while it is working.
                 CDlgSettingsImpl* s = visibleWindow<CDlgSettingsImpl>();
                 QObject::connect(s->core(), &CThreadedCore::stepDone, s, [](int step, int, const QString&) {
                     if (step == 2)
                         throw std::runtime_error("the step failed");
                 });
             });
         },
         false},
        {"custom preset chooser cancelled", &CDlgMainImpl::btnCustomPresets,
         [] {
             once([] { return visibleWindow<CDlgCustomPresetImpl>() != nullptr; },
                  [] { visibleWindow<CDlgCustomPresetImpl>()->btnCancel->click(); });
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSettings();
        SPhoto photo;
        MessageBoxRecorder boxes;
        CMainWindowOnScreen window(photo.in.get(), photo.out.get());
        bool stayedOpen = false;
        // Fires once runMainWindow has entered its event loop, so the lambda runs inside the call
        // checked below.
        QTimer::singleShot(0, &window, [&] {
            c.inProcessing();
            (window.*c.button)->click();
            // Read after the click returns: a result closes the main window, while the other ends
            // leave it open and enabled for another choice.
            stayedOpen = window.isVisible() && window.isEnabled();
            // Without this Escape a window that stayed open would keep runMainWindow from
            // returning.
            if (stayedOpen)
                QTest::keyClick(&window, Qt::Key_Escape);
        });
        EXPECT_EQ(window.runMainWindow(), c.accepted);
        EXPECT_EQ(stayedOpen, !c.accepted);
        // Holds for the failed run too: it ends without a message box.
        EXPECT_TRUE(boxes.boxes.empty());
        if (c.accepted) {
            // The only accepted case is the Automatic button, so its record is fixed here. Another
            // accepted case would need its own reference.
            const auto expected = SemaroReference(*photo.original, AdvancedRecord("Automatic"));
            EXPECT_EQ(PlaneDifference(*photo.out, *expected), "");
        }
    }
}

} // namespace
