#pragma once

// What the processing window's tests share: a small photo with the planes
// and the proxy a Start call gives the window, reference runs of the real
// drivers made without the window, a watch on the window's runs, and
// message boxes answered as a test says.

#include "Utility/CARGBPlane.h"
#include "Utility/MessageBox.h"
#include "params/CUserParamsPhotoshop.h"

#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CARGBPlaneProxyDirect;
class CDlgSettingsImpl;
class CThreadedCore;
class QWidget;

// A 64 x 48 crop of examples/coffee.png as the host would hand it over.
struct SPhoto
{
    SPhoto();
    ~SPhoto();

    std::unique_ptr<CARGBPlane> original;
    std::unique_ptr<CARGBPlane> in;
    std::unique_ptr<CARGBPlane> out;
    std::unique_ptr<CARGBPlaneProxyDirect> proxy;
};

// The record the Advanced pane writes for a preset of the store (the
// factory ones included), with an optional change of the controls first.
CUserParamsPhotoshop AdvancedRecord(const QString& preset, const std::function<void(QWidget& pane)>& change = {});

// One run of the driver on a copy of start, as the window would run it.
std::unique_ptr<CARGBPlane> SemaroReference(const CARGBPlane& start, const CUserParamsPhotoshop& params);
std::unique_ptr<CARGBPlane> FinalTouchReference(const CARGBPlane& start, const CUserParamsPhotoshop& params);

// Watches every driver the window makes: runs started and finished, how
// deeply they nest, and what the window says at the end of each run.
class CRunWatch : public QObject
{
public:
    explicit CRunWatch(CDlgSettingsImpl& window);

    struct SEnd
    {
        bool upToDate;
        bool windowVisible;
        bool completed;
    };

    int started = 0;
    int finished = 0;
    int depth = 0;
    int maxDepth = 0;
    std::vector<SEnd> ends;
    // Called after the window's own handler at every step report.
    std::function<void(CThreadedCore& core, int step, int total)> onStep;

private:
    CDlgSettingsImpl& mWindow;
};

// Runs the window interactively: the script runs inside its modal loop once
// the window states are restored; a window the script leaves open is
// cancelled.
void RunInteractive(CDlgSettingsImpl& window, const std::function<void()>& script);

// Answers every box with the next answer given (then with the default) and
// keeps what was shown.
class CBoxAnswers
{
public:
    CBoxAnswers();
    ~CBoxAnswers();
    CBoxAnswers(const CBoxAnswers&) = delete;
    CBoxAnswers& operator=(const CBoxAnswers&) = delete;

    std::deque<int> answers;
    int otherwise = MsgButtonOk;
    std::vector<SMessageBox> shown;

    bool showed(const std::string& title, const std::string& text) const;

private:
    static int answer(const SMessageBox& box, void* self);
};

// Empties the settings store of the test process.
void ClearSettings();
