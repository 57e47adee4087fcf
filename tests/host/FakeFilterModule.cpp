// A stand-in filter module for the host's tests. On its own it behaves like a
// small filter: Start inverts the first three channels of the filter
// rectangle, About shows a box. A test can take over PluginMain with
// FakeSetScript to play any plug-in, well-behaved or faulty, and reach the
// hooks the host installed through FakeShowMessageBox and FakeRunUiStep.
// SEMARO_FAKE_PLUGIN=cancel or =fail makes Start end badly, for tests that
// run the command-line host; =hang plays a module whose window never
// closes: it waits for the host's cancel request, says so, and then hangs.
#include "host/FilterInterface.h"
#include "plugin/SemaroPluginHooks.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
typedef void (*FakeScriptProc)(int16_t selector, void* record, intptr_t* data, int16_t* result, void* user);
}

namespace {

SemaroUiStepProc gUiStep = nullptr;
void* gUiStepUser = nullptr;
SemaroMessageBoxProc gBoxHandler = nullptr;
void* gBoxUser = nullptr;
FakeScriptProc gScript = nullptr;
void* gScriptUser = nullptr;
int gCancelDescriptor = -1;

void HangAfterCancel()
{
    std::fputs("fake: waiting\n", stderr);
    pollfd watched = {gCancelDescriptor, POLLIN, 0};
    while (gCancelDescriptor >= 0 && poll(&watched, 1, -1) < 0 && errno == EINTR) {
    }
    std::fputs(gCancelDescriptor >= 0 ? "fake: cancel seen\n" : "fake: no cancel descriptor\n", stderr);
    for (;;)
        pause();
}

int ShowBox(const char* title, const char* text, int icon, int buttons)
{
    return gBoxHandler ? gBoxHandler(title, text, icon, buttons, gBoxUser) : -1;
}

void InvertFilterRect(FilterRecord* r, int16_t* result)
{
    const int w = r->filterRect.right - r->filterRect.left;
    const int h = r->filterRect.bottom - r->filterRect.top;
    const int channels = r->planes < 3 ? r->planes : 3;
    const int white = r->depth == 16 ? 32768 : 255;
    for (int c = 0; c < channels; ++c) {
        r->inRect = r->filterRect;
        r->outRect = r->filterRect;
        r->inLoPlane = r->inHiPlane = r->outLoPlane = r->outHiPlane = static_cast<int16_t>(c);
        if ((*result = r->advanceState()) != noErr)
            return;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (r->depth == 16) {
                    const auto* in =
                        reinterpret_cast<const uint16_t*>(static_cast<const char*>(r->inData) + y * r->inRowBytes);
                    auto* out = reinterpret_cast<uint16_t*>(static_cast<char*>(r->outData) + y * r->outRowBytes);
                    out[x] = static_cast<uint16_t>(white - in[x]);
                } else {
                    const auto* in = static_cast<const uint8_t*>(r->inData) + y * r->inRowBytes;
                    auto* out = static_cast<uint8_t*>(r->outData) + y * r->outRowBytes;
                    out[x] = static_cast<uint8_t>(white - in[x]);
                }
            }
    }
    r->inRect = FilterRect{0, 0, 0, 0};
    r->outRect = FilterRect{0, 0, 0, 0};
    *result = r->advanceState();
}

} // namespace

extern "C" {

void SemaroSetUiStep(SemaroUiStepProc step, void* user)
{
    gUiStep = step;
    gUiStepUser = user;
}

void SemaroSetMessageBoxHandler(SemaroMessageBoxProc handler, void* user)
{
    gBoxHandler = handler;
    gBoxUser = user;
}

void SemaroSetCancelDescriptor(int descriptor)
{
    gCancelDescriptor = descriptor;
}

void FakeSetScript(FakeScriptProc script, void* user)
{
    gScript = script;
    gScriptUser = user;
}

// -1 when no handler is installed.
int FakeShowMessageBox(const char* title, const char* text, int icon, int buttons)
{
    return ShowBox(title, text, icon, buttons);
}

// -100 when no step is installed.
int FakeRunUiStep(intptr_t hostWindow, const SemaroPlaneView* input, SemaroPlaneView* output, char* failMessage,
                  int failMessageSize)
{
    return gUiStep ? gUiStep(hostWindow, input, output, gUiStepUser, failMessage, failMessageSize) : -100;
}

void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result)
{
    if (gScript) {
        gScript(selector, record, data, result, gScriptUser);
        return;
    }
    *result = noErr;
    auto* r = static_cast<FilterRecord*>(record);
    const char* mode = std::getenv("SEMARO_FAKE_PLUGIN");
    switch (selector) {
    case filterSelectorAbout:
        ShowBox("About Fake Filter", "A stand-in filter module.", SemaroIconInformation, SemaroButtonOk);
        break;
    case filterSelectorPrepare:
        r->bufferSpace = 3 * (r->filterRect.right - r->filterRect.left) * (r->filterRect.bottom - r->filterRect.top);
        break;
    case filterSelectorStart:
        if (mode && std::strcmp(mode, "cancel") == 0) {
            *result = userCanceledErr;
        } else if (mode && std::strcmp(mode, "hang") == 0) {
            HangAfterCancel();
        } else if (mode && std::strcmp(mode, "fail") == 0) {
            ShowBox("Fake Filter", "The fake run failed.\nSecond line.", SemaroIconCritical, SemaroButtonOk);
            *result = userCanceledErr;
        } else {
            InvertFilterRect(r, result);
        }
        break;
    default:
        break;
    }
}

} // extern "C"
