#include "plugin/UserInterfaceStep.h"

#include "plugin/SemaroPluginHooks.h"
#include "Core/CThreadedCore_Semaro.h"
#include "Core/CUnattendedRun.h"
#include "plugin/CHostProgress.h"
#include "params/CModeCatalog.h"
#include "presets/CBatchMode.h"
#include "Utility/CARGBPlane.h"
#include "Utility/CGenericEx.h"
#include "Utility/Log.h"
#include "Utility/MessageBox.h"
#include "gui/CBuildInfo.h"
#include "gui/CDisplayCheck.h"
#include "gui/CDlgMainImpl.h"
#include "gui/CWindowCancel.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <mutex>
#include <stdexcept>

#define SEMARO_EXPORT extern "C" __attribute__((visibility("default")))

// Buttons cross the hook and reach the toolkit's box unchanged.
static_assert(int(SemaroButtonOk) == int(MsgButtonOk) && int(SemaroButtonYes) == int(MsgButtonYes)
                  && int(SemaroButtonNo) == int(MsgButtonNo) && int(SemaroButtonCancel) == int(MsgButtonCancel),
              "the hooks' buttons are the seam's");
static_assert(int(MsgButtonOk) == int(QMessageBox::Ok) && int(MsgButtonYes) == int(QMessageBox::Yes)
                  && int(MsgButtonNo) == int(QMessageBox::No) && int(MsgButtonCancel) == int(QMessageBox::Cancel),
              "the seam's buttons are the toolkit's");

namespace {

const char kSrc[] = "plugin/UserInterfaceStep";

std::mutex gHookMutex;
SemaroUiStepProc gUiStep = nullptr;
void* gUiStepUser = nullptr;
SemaroMessageBoxProc gBoxHook = nullptr;
void* gBoxHookUser = nullptr;

SemaroPlaneView viewOf(CARGBPlane* plane)
{
    return SemaroPlaneView{plane->mWidth, plane->mHeight, plane->mRed, plane->mGreen, plane->mBlue};
}

// A box nobody can see: the log keeps it, and the host's terminal shows it,
// the only place its user may look.
int unseenBox(const SMessageBox& box)
{
    Log(2, "Message box \"%s\" (no display): %s", box.title.c_str(), box.text.c_str());
    std::fprintf(stderr, "Semaro: %s: %s\n", box.title.c_str(), box.text.c_str());
    return UnseenBoxAnswer(box.buttons);
}

// Boxes belong to the window the user works in.
QWidget* boxParent()
{
    if (gMainWindow)
        return gMainWindow;
    return QApplication::activeModalWidget();
}

int toolkitBox(const SMessageBox& box, void*)
{
    // Without a widget application (a host with only a core application)
    // or without a display no box can be shown: a modal box would wait
    // forever.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !CDisplayCheck::canShowWindows())
        return unseenBox(box);
    QMessageBox::Icon icon = QMessageBox::Information;
    if (box.icon == EMsgIcon::Warning)
        icon = QMessageBox::Warning;
    else if (box.icon == EMsgIcon::Critical)
        icon = QMessageBox::Critical;
    else if (box.icon == EMsgIcon::Question)
        icon = QMessageBox::Question;
    QString text = QString::fromStdString(box.text);
    if (box.richText)
        text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    QMessageBox message(icon, QString::fromStdString(box.title), text, QMessageBox::StandardButtons(box.buttons),
                        boxParent());
    // Messages carry names and values from outside (files, settings): only
    // our own rich texts are read as markup.
    message.setTextFormat(box.richText ? Qt::RichText : Qt::PlainText);
    return message.exec();
}

int hookBox(const SMessageBox& box, void*)
{
    SemaroMessageBoxProc hook;
    void* user;
    {
        std::lock_guard<std::mutex> lock(gHookMutex);
        hook = gBoxHook;
        user = gBoxHookUser;
    }
    if (!hook)
        return toolkitBox(box, nullptr);
    const int icon = box.icon == EMsgIcon::Critical   ? SemaroIconCritical
                     : box.icon == EMsgIcon::Warning  ? SemaroIconWarning
                     : box.icon == EMsgIcon::Question ? SemaroIconQuestion
                                                      : SemaroIconInformation;
    return hook(box.title.c_str(), box.text.c_str(), icon, box.buttons, user);
}

} // namespace

void InstallToolkitMessageBoxes()
{
    SetMessageBoxHandler(&hookBox, nullptr);
}

namespace {

// The record of `semaro enhance --mode M --value V`, through the same
// pipeline, with nobody at a window.
bool runOneMode(const FilterHostRequest& request, CARGBPlane* input, CARGBPlane* output)
{
    const std::string mode = request.mode ? request.mode : "";
    const std::string value = request.value ? request.value : "";
    CUserParamsPhotoshop params;
    const std::string problem = CModeCatalog::MakeParams(mode, request.value ? &value : nullptr, params);
    if (!problem.empty())
        throw CGenericEx(("[w]Semaro cannot run that mode: " + problem + ".").c_str(), kSrc, __LINE__);
    Log(4, "Running the mode %s for the host, without a window.", mode.c_str());
    CThreadedCore_Semaro core(input, output);
    return CUnattendedRun(core, params).run();
}

// Batch mode's replay, whatever its stored switch says.
bool runLastValues(intptr_t hostWindow, CARGBPlane* input, CARGBPlane* output)
{
    CBatchMode& batch = CBatchMode::instance();
    if (!batch.hasUsableLastMode())
        throw CGenericEx("[w]Semaro has no confirmed operation to repeat yet: run it once from its window.", kSrc,
                         __LINE__);
    // Cleared however the run ends.
    struct SReplay
    {
        CBatchMode& batch;
        ~SReplay() { batch.setReplayRequested(false); }
    } replay{batch};
    batch.setReplayRequested(true);
    return RunMainWindow(hostWindow, input, output);
}

} // namespace

bool RunUserInterfaceStep(intptr_t hostWindow, CARGBPlane* input, CARGBPlane* output,
                          const FilterHostRequest* request)
{
    const CHostProgress progress(request ? request->progress : nullptr);
    switch (request ? request->run : filterRunInteractive) {
    case filterRunInteractive:
        break;
    case filterRunMode:
        return runOneMode(*request, input, output);
    case filterRunLastValues:
        return runLastValues(hostWindow, input, output);
    default:
        throw CGenericEx("[w]The host asked for a kind of run that Semaro does not know.", kSrc, __LINE__);
    }

    SemaroUiStepProc step;
    void* user;
    {
        std::lock_guard<std::mutex> lock(gHookMutex);
        step = gUiStep;
        user = gUiStepUser;
    }
    if (!step)
        return RunMainWindow(hostWindow, input, output);
    const SemaroPlaneView in = viewOf(input);
    SemaroPlaneView out = viewOf(output);
    char message[512] = "";
    switch (step(hostWindow, &in, &out, user, message, sizeof message)) {
    case SemaroUiAccept:
        return true;
    case SemaroUiCancel:
        return false;
    case SemaroUiFail:
        message[sizeof message - 1] = 0;
        throw CGenericEx(message, kSrc, __LINE__);
    default:
        throw std::runtime_error("the user-interface step failed");
    }
}

bool RunMainWindow(intptr_t hostWindow, CARGBPlane* input, CARGBPlane* output)
{
    // A host that made a core application of its own before loading the
    // module leaves no way to make windows, batch runs included.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw CGenericEx("[w]Semaro cannot show its windows: the host runs no widget application.", kSrc, __LINE__);
    bool accepted = false;
    {
        const CWindowCancel cancelOnRequest;
        CDlgMainImpl window(hostWindow, input, output);
        // A result confirmed just before the request is not written either.
        accepted = window.runMainWindow() && !cancelOnRequest.cancelled();
    }
    // Windows scheduled for deletion hold plain pointers to the planes:
    // they go before the run sequence releases them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return accepted;
}

void ShowAboutBox()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) && CDisplayCheck::canShowWindows()) {
        const CWindowCancel cancelOnRequest;
        CDlgMainImpl::doProgramInfos();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return;
    }
    SMessageBox box;
    box.title = "About Norvane Semaro";
    box.text = "Norvane Semaro " + CBuildInfo::versionText().toStdString()
               + "\nAutomatic photo enhancement: a filter plug-in by Norvane.\nVersion "
               + CBuildInfo::buildText().toStdString();
    box.icon = EMsgIcon::Information;
    ShowMessageBox(box);
}

SEMARO_EXPORT void SemaroSetUiStep(SemaroUiStepProc step, void* user)
{
    std::lock_guard<std::mutex> lock(gHookMutex);
    gUiStep = step;
    gUiStepUser = user;
}

SEMARO_EXPORT void SemaroSetMessageBoxHandler(SemaroMessageBoxProc handler, void* user)
{
    std::lock_guard<std::mutex> lock(gHookMutex);
    gBoxHook = handler;
    gBoxHookUser = user;
}

SEMARO_EXPORT void SemaroSetCancelDescriptor(int descriptor)
{
    CWindowCancel::setDescriptor(descriptor);
}
