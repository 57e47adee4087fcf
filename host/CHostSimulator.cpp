/*
 * Plays the host for a filter module: it fills the filter record, calls the module's selectors and
 * moves pixels between the planar document and the interleaved buffers the module sees. The module
 * asks for pixels by setting rectangles in the record. serveRequests() answers by first storing
 * the previous output in the document, then handing out new buffers; what is still pending when a
 * selector returns is stored then. The record and the pending output carry the state from call to
 * call, so the selectors must run in the order runFilter() gives them.
 */
#include "host/CHostSimulator.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <tbb/parallel_for.h>

namespace {

// advanceState takes no argument: the simulator whose module is running.
CHostSimulator* gDriven = nullptr;

// Stands for the host's basic suite, which modules only pass on.
struct BasicSuiteStandIn
{
    char bytes[16];
} gBasicSuite;

// The image mode numbers a host reports in imageMode.
constexpr int16_t kModeGrey = 1, kModeRgb = 3, kModeCmyk = 4, kModeMultichannel = 7;
constexpr int16_t kModeGrey16 = 10, kModeRgb16 = 11, kModeCmyk16 = 13, kModeMultichannel16 = 14;

// Points gDriven at the running simulator for one module call and then puts the previous one back,
// also when the call is left by an exception or nested in another. The pointer is shared by the
// whole process, so two simulators must not run modules on different threads at once.
class DrivingGuard
{
public:
    explicit DrivingGuard(CHostSimulator* simulator) : mPrevious(gDriven) { gDriven = simulator; }
    ~DrivingGuard() { gDriven = mPrevious; }

private:
    CHostSimulator* mPrevious;
};

int RectWidth(const FilterRect& r)
{
    return r.right - r.left;
}

int RectHeight(const FilterRect& r)
{
    return r.bottom - r.top;
}

// A reversed rectangle counts as empty too, which is why checkRequest() looks for negative sizes
// before it asks this.
bool IsEmpty(const FilterRect& r)
{
    return RectWidth(r) <= 0 || RectHeight(r) <= 0;
}

int16_t ImageModeOf(const CHostDocument& document)
{
    const bool deep = document.depth() == 16;
    switch (document.mode()) {
    case CHostDocument::Mode::Grey:
        return deep ? kModeGrey16 : kModeGrey;
    case CHostDocument::Mode::Rgb:
        return deep ? kModeRgb16 : kModeRgb;
    case CHostDocument::Mode::Cmyk:
        return deep ? kModeCmyk16 : kModeCmyk;
    case CHostDocument::Mode::Multichannel:
        break;
    }
    return deep ? kModeMultichannel16 : kModeMultichannel;
}

} // namespace

CHostSimulator::CHostSimulator(CHostDocument document) : mDocument(std::move(document))
{
    if (mDocument.empty())
        throw std::invalid_argument("the host needs a document");
    setFilterRect(0, 0, mDocument.width(), mDocument.height());
    mPlatformData.hwnd = kHostWindow;
    // The about call gets this record of its own instead of mRecord; callSelector() chooses
    // between them.
    mAboutRecord.platformData = &mPlatformData;
    mAboutRecord.sSPBasic = basicSuite();
}

CHostSimulator::~CHostSimulator()
{
    removeHooks();
}

void CHostSimulator::setFilterRect(int left, int top, int width, int height)
{
    if (left < 0 || top < 0 || width < 1 || height < 1 || left + width > mDocument.width()
        || top + height > mDocument.height())
        throw std::invalid_argument("the filter rectangle must be a non-empty area inside the document");
    // The casts lose nothing: after the check no edge lies beyond the document's side, which is
    // 32767 at most.
    mFilterRect.left = static_cast<int16_t>(left);
    mFilterRect.top = static_cast<int16_t>(top);
    mFilterRect.right = static_cast<int16_t>(left + width);
    mFilterRect.bottom = static_cast<int16_t>(top + height);
}

void CHostSimulator::setRowPadding(int bytes)
{
    if (bytes < 0)
        throw std::invalid_argument("row padding cannot be negative");
    mRowPadding = bytes;
}

bool CHostSimulator::load(const std::string& path)
{
    // The old module's hooks are removed while its setters are still known, so this comes before
    // the pointers are cleared. Clearing them also means that after a failed load a selector call
    // throws instead of running the previous module.
    removeHooks();
    mModule = nullptr;
    mPluginMain = nullptr;
    mSetUiStep = nullptr;
    mSetMessageBoxHandler = nullptr;
    mLoadError.clear();

    // dlopen() looks up a name without a slash in the library search path; the prefix makes it a
    // file in the current directory.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW reports unresolved functions here rather than at the first call into the module.
    // RTLD_NODELETE keeps the module in memory even after dlclose().
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!module) {
        const char* why = dlerror();
        mLoadError = why ? why : "cannot load " + path;
        return false;
    }
    auto pluginMain = reinterpret_cast<PluginMainProc>(dlsym(module, "PluginMain"));
    if (!pluginMain) {
        mLoadError = path + ": the module has no PluginMain";
        dlclose(module);
        return false;
    }
    mModule = module;
    mPluginMain = pluginMain;
    // Both setters are optional. Without the first, setUiStep() returns false; without the second,
    // message boxes do not come to this simulator.
    mSetUiStep = reinterpret_cast<SemaroSetUiStepProc>(dlsym(module, SEMARO_SET_UI_STEP_SYMBOL));
    mSetMessageBoxHandler =
        reinterpret_cast<SemaroSetMessageBoxHandlerProc>(dlsym(module, SEMARO_SET_MESSAGE_BOX_HANDLER_SYMBOL));
    // A modal box would block a host without a desktop: every box comes here.
    if (mSetMessageBoxHandler)
        mSetMessageBoxHandler(&MessageBoxThunk, this);
    return true;
}

// Takes an entry point that is already in the program. There is no module handle, so symbol()
// gives null, and without setters UI steps are refused.
void CHostSimulator::useEntryPoint(PluginMainProc entry)
{
    removeHooks();
    mModule = nullptr;
    mSetUiStep = nullptr;
    mSetMessageBoxHandler = nullptr;
    mLoadError.clear();
    mPluginMain = entry;
}

void* CHostSimulator::symbol(const char* name) const
{
    return mModule ? dlsym(mModule, name) : nullptr;
}

bool CHostSimulator::setUiStep(UiStep step)
{
    if (!mSetUiStep)
        return false;
    // The step is stored before the thunk is registered, because the thunk finds it through the
    // pointer to this simulator. That pointer also means the simulator must stay at its address
    // until the hooks are removed. An empty step clears the module's hook.
    mUiStep = std::move(step);
    if (mUiStep)
        mSetUiStep(&UiStepThunk, this);
    else
        mSetUiStep(nullptr, nullptr);
    return true;
}

void CHostSimulator::restoreModuleMessageBoxes()
{
    if (mSetMessageBoxHandler)
        mSetMessageBoxHandler(nullptr, nullptr);
}

void CHostSimulator::removeHooks()
{
    // The module outlives this simulator: it must not call back into it.
    if (mSetUiStep && mUiStep)
        mSetUiStep(nullptr, nullptr);
    // load() installs this hook whenever the module offers it, so it is cleared without asking
    // further; the UI hook is cleared only while a step is set.
    if (mSetMessageBoxHandler)
        mSetMessageBoxHandler(nullptr, nullptr);
    mUiStep = nullptr;
}

CHostSimulator::UiStep CHostSimulator::AcceptStep()
{
    return [](intptr_t, const SemaroPlaneView&, SemaroPlaneView&, std::string&) { return int(SemaroUiAccept); };
}

CHostSimulator::UiStep CHostSimulator::CancelStep()
{
    return [](intptr_t, const SemaroPlaneView&, SemaroPlaneView&, std::string&) { return int(SemaroUiCancel); };
}

CHostSimulator::UiStep CHostSimulator::FailStep(const std::string& message)
{
    // The message is captured by value, since the step runs after this function has returned.
    // UiStepThunk() copies it into the module's buffer.
    return [message](intptr_t, const SemaroPlaneView&, SemaroPlaneView&, std::string& failMessage) {
        failMessage = message;
        return int(SemaroUiFail);
    };
}

CHostSimulator::UiStep CHostSimulator::FailUnknownStep()
{
    return [](intptr_t, const SemaroPlaneView&, SemaroPlaneView&, std::string&) { return int(SemaroUiFailUnknown); };
}

CHostSimulator::UiStep CHostSimulator::ModifyStep(std::function<void(SemaroPlaneView& output)> change)
{
    return [change](intptr_t, const SemaroPlaneView&, SemaroPlaneView& output, std::string&) {
        // The change edits the module's output plane in place, before the step answers that it is
        // accepted.
        change(output);
        return int(SemaroUiAccept);
    };
}

int16_t CHostSimulator::about()
{
    return callSelector(filterSelectorAbout);
}

int16_t CHostSimulator::parameters()
{
    return callSelector(filterSelectorParameters);
}

int16_t CHostSimulator::prepare(int32_t maxSpace)
{
    // prepareRecord() leaves maxSpace alone, so what is set here stays in the record for the calls
    // that follow.
    mRecord.maxSpace = maxSpace;
    return callSelector(filterSelectorPrepare);
}

int16_t CHostSimulator::start()
{
    return callSelector(filterSelectorStart);
}

// Serves the rectangles the last call left in the record before it calls the module. If they are
// refused, the module is not called at all; the refusal is recorded as the result of this continue
// call.
int16_t CHostSimulator::continueFilter()
{
    if (!mPluginMain)
        throw std::logic_error("no filter module loaded");
    prepareRecord();
    const FilterError refused = serveRequests();
    if (refused != noErr) {
        mCalls.push_back({filterSelectorContinue, refused});
        return refused;
    }
    return invoke(filterSelectorContinue, &mRecord);
}

int16_t CHostSimulator::finish()
{
    return callSelector(filterSelectorFinish);
}

int16_t CHostSimulator::callSelector(int16_t selector)
{
    if (selector == filterSelectorAbout)
        return invoke(selector, &mAboutRecord);
    return invoke(selector, &mRecord);
}

// Continues as long as the last call left a non-empty input or output rectangle, so a module that
// does its work through advanceState() in start and then empties both gets no continue call. An
// error ends the run at once, without finish.
int16_t CHostSimulator::runFilter(int32_t maxSpace)
{
    int16_t result = prepare(maxSpace);
    if (result != noErr)
        return result;
    result = start();
    for (int calls = 0; result == noErr && requestsPending(); ++calls) {
        // A module that never empties its rectangles would loop forever; after kMaxContinueCalls
        // continue calls the run ends as cancelled.
        if (calls == kMaxContinueCalls)
            return userCanceledErr;
        result = continueFilter();
    }
    if (result != noErr)
        return result;
    return finish();
}

void CHostSimulator::failAdvanceState(int n, int16_t code)
{
    if (n < 1)
        throw std::invalid_argument("advanceState calls count from 1");
    // n counts from the next call: with three results recorded, n = 2 makes the fifth call fail.
    mFailAtCall = static_cast<int>(mAdvanceResults.size()) + n;
    mFailCode = code;
}

SPBasicSuite* CHostSimulator::basicSuite() const
{
    return reinterpret_cast<SPBasicSuite*>(&gBasicSuite);
}

void CHostSimulator::clearRecords()
{
    mMessageBoxes.clear();
    mCalls.clear();
    mAdvanceResults.clear();
    // Call numbers follow from the length of the list just emptied, so a failure still waiting
    // would hit a different call than the one meant.
    mFailAtCall = 0;
}

int16_t CHostSimulator::invoke(int16_t selector, void* record)
{
    if (!mPluginMain)
        throw std::logic_error("no filter module loaded");
    prepareRecord();
    // The result stands at noErr for a module that does not write one.
    int16_t result = noErr;
    {
        DrivingGuard guard(this);
        mPluginMain(selector, record, &mData, &result);
    }
    // Output still pending reaches the document whatever the result was, and the record's buffer
    // pointers are valid only until here.
    releaseBuffers();
    mCalls.push_back({selector, result});
    return result;
}

// Overwrites what the module may have put in these fields. The rectangles and their plane ranges
// are the module's requests and stay as it left them, because they are read after the call
// returns.
void CHostSimulator::prepareRecord()
{
    // The host's own fields, as it sets them before every call.
    mRecord.planes = static_cast<int16_t>(mDocument.channels());
    mRecord.filterRect = mFilterRect;
    mRecord.depth = static_cast<int16_t>(mDocument.depth());
    mRecord.imageMode = ImageModeOf(mDocument);
    mRecord.advanceState = &AdvanceStateThunk;
    mRecord.platformData = &mPlatformData;
    mRecord.sSPBasic = basicSuite();
    mRecord.hostRequest = mHostRequest;
}

bool CHostSimulator::requestsPending() const
{
    return !IsEmpty(mRecord.inRect) || !IsEmpty(mRecord.outRect);
}

FilterError CHostSimulator::AdvanceStateThunk()
{
    // Outside a selector call no host would answer.
    return gDriven ? gDriven->advanceState() : FilterError(paramErr);
}

// Called by the module in the middle of a selector. A planned failure replaces the serving:
// nothing is stored, and the buffers and pointers stay as they were.
FilterError CHostSimulator::advanceState()
{
    const int call = static_cast<int>(mAdvanceResults.size()) + 1;
    FilterError code;
    if (call == mFailAtCall) {
        // Calls count from 1, so 0 matches none and the failure happens once.
        mFailAtCall = 0;
        code = mFailCode;
    } else {
        code = serveRequests();
    }
    mAdvanceResults.push_back(code);
    return code;
}

FilterError CHostSimulator::checkRequest(const FilterRect& rect, int loPlane, int hiPlane) const
{
    if (RectWidth(rect) < 0 || RectHeight(rect) < 0)
        return paramErr;
    // An empty rectangle asks for nothing, so its position and planes are not checked.
    if (IsEmpty(rect))
        return noErr;
    if (rect.left < 0 || rect.top < 0 || rect.right > mDocument.width() || rect.bottom > mDocument.height())
        return paramErr;
    // The plane range includes both ends: 0 to 2 asks for three planes.
    if (loPlane < 0 || hiPlane < loPlane || hiPlane >= mDocument.channels())
        return paramErr;
    return noErr;
}

int32_t CHostSimulator::rowBytesFor(const FilterRect& rect, int planes) const
{
    const int sampleBytes = mDocument.depth() == 16 ? 2 : 1;
    // Padding of 16-bit rows is rounded up to an even number, so that each row starts on a whole
    // sample. With a padding of 3, a row of 10 pixels in 3 planes takes 60 + 4 = 64 bytes.
    const int padding = sampleBytes == 2 ? (mRowPadding + 1) / 2 * 2 : mRowPadding;
    return RectWidth(rect) * planes * sampleBytes + padding;
}

namespace {

// A fresh buffer of rows, every byte of it the marker, so that whatever the
// module reads without the host having written it shows.
CHostSimulator::Buffer MarkedBuffer(size_t bytes, int depth, uint8_t marker8, uint16_t marker16)
{
    // For 16-bit samples the length is even, since rowBytesFor() gives even rows, so halving it
    // leaves no byte unmarked.
    CHostSimulator::Buffer buffer(bytes);
    if (depth == 16)
        ParallelMemory::Fill(reinterpret_cast<uint16_t*>(buffer.data()), bytes / 2, marker16);
    else
        ParallelMemory::Fill(buffer.data(), bytes, marker8);
    return buffer;
}

} // namespace

FilterError CHostSimulator::serveRequests()
{
    // Both requests are checked before anything changes, so a refusal leaves the document, the
    // pending output and the buffers untouched.
    const FilterError inCode = checkRequest(mRecord.inRect, mRecord.inLoPlane, mRecord.inHiPlane);
    if (inCode != noErr)
        return inCode;
    const FilterError outCode = checkRequest(mRecord.outRect, mRecord.outLoPlane, mRecord.outHiPlane);
    if (outCode != noErr)
        return outCode;

    // The previous output is stored before the input is copied, so an input rectangle that
    // overlaps it shows the new pixels. It also frees mOutput for the next request.
    writeBackOutput();
    const int depth = mDocument.depth();

    // New buffers every time: a module that keeps using an old one touches
    // freed memory, which the sanitizer builds catch.
    if (IsEmpty(mRecord.inRect)) {
        // Swapping with a temporary gives the memory back; clear() would keep it allocated.
        Buffer().swap(mInBuffer);
        mRecord.inData = nullptr;
        mRecord.inRowBytes = 0;
    } else {
        const FilterRect r = mRecord.inRect;
        const int lo = mRecord.inLoPlane;
        const int planes = mRecord.inHiPlane - lo + 1;
        const int32_t rowBytes = rowBytesFor(r, planes);
        // Allocated while the old buffer still exists, so the two cannot share an address. After
        // the swap below the old one is freed at the end of this block.
        Buffer buffer =
            MarkedBuffer(static_cast<size_t>(rowBytes) * RectHeight(r), depth, kPadMarker8, kPadMarker16);
        const int w = RectWidth(r);
        // Each row has its own part of the buffer, so the rows can be filled in parallel.
        tbb::parallel_for(0, RectHeight(r), [&](int y) {
            uint8_t* row = buffer.data() + static_cast<size_t>(rowBytes) * y;
            // Position of the row's first sample in a planar channel: in a document 100 wide, with
            // top 2 and left 5, row 0 starts at 205.
            const size_t offset = static_cast<size_t>(mDocument.width()) * (r.top + y) + r.left;
            for (int k = 0; k < planes; ++k) {
                if (depth == 16) {
                    // The planes are interleaved, counted from the first one asked for: with three
                    // planes, pixel 2 of plane k = 1 goes to index 2 * 3 + 1 = 7.
                    const uint16_t* in = mDocument.channel16(lo + k) + offset;
                    uint16_t* out = reinterpret_cast<uint16_t*>(row);
                    for (int x = 0; x < w; ++x)
                        out[x * planes + k] = in[x];
                } else if (planes == 1) {
                    // A single plane has nothing to interleave, so the row is copied in one piece.
                    // The padding after it keeps the marker.
                    std::memcpy(row, mDocument.channel8(lo) + offset, static_cast<size_t>(w));
                } else {
                    const uint8_t* in = mDocument.channel8(lo + k) + offset;
                    for (int x = 0; x < w; ++x)
                        row[x * planes + k] = in[x];
                }
            }
        });
        mInBuffer.swap(buffer);
        mRecord.inData = mInBuffer.data();
        mRecord.inRowBytes = rowBytes;
    }

    if (IsEmpty(mRecord.outRect)) {
        mRecord.outData = nullptr;
        mRecord.outRowBytes = 0;
    } else {
        const FilterRect r = mRecord.outRect;
        // The request is kept apart from the record, because the module sets its next rectangle
        // there before this output is stored.
        mOutput.rect = r;
        mOutput.loPlane = mRecord.outLoPlane;
        mOutput.planes = mRecord.outHiPlane - mRecord.outLoPlane + 1;
        mOutput.rowBytes = rowBytesFor(r, mOutput.planes);
        // The buffer starts with markers, not with the document's pixels, so a sample the module
        // does not write arrives in the document as the marker.
        mOutput.buffer =
            MarkedBuffer(static_cast<size_t>(mOutput.rowBytes) * RectHeight(r), depth, kOutMarker8, kOutMarker16);
        mRecord.outData = mOutput.buffer.data();
        mRecord.outRowBytes = mOutput.rowBytes;
    }
    return noErr;
}

void CHostSimulator::writeBackOutput()
{
    // An empty buffer means that no output is pending, which is normal when the module asked for
    // none.
    if (mOutput.buffer.empty())
        return;
    const FilterRect r = mOutput.rect;
    const bool deep = mDocument.depth() == 16;
    const int w = RectWidth(r);
    const int planes = mOutput.planes;
    tbb::parallel_for(0, RectHeight(r), [&](int y) {
        const uint8_t* row = mOutput.buffer.data() + static_cast<size_t>(mOutput.rowBytes) * y;
        const size_t offset = static_cast<size_t>(mDocument.width()) * (r.top + y) + r.left;
        for (int k = 0; k < planes; ++k) {
            // The reverse of the input copy: plane k of the buffer goes back to the channel it was
            // asked for, and the row padding is left out.
            const int channel = mOutput.loPlane + k;
            if (deep) {
                uint16_t* out = mDocument.channel16(channel) + offset;
                const uint16_t* in = reinterpret_cast<const uint16_t*>(row);
                for (int x = 0; x < w; ++x)
                    out[x] = in[x * planes + k];
            } else if (planes == 1) {
                std::memcpy(mDocument.channel8(channel) + offset, row, static_cast<size_t>(w));
            } else {
                uint8_t* out = mDocument.channel8(channel) + offset;
                for (int x = 0; x < w; ++x)
                    out[x] = row[x * planes + k];
            }
        }
    });
    // Frees the buffer and marks the output as stored, so that the next call does not write it
    // again.
    mOutput = PendingOutput();
}

void CHostSimulator::releaseBuffers()
{
    // Must come first, as it reads the output buffer. The pointers in the record are cleared
    // afterwards so that they do not refer to freed memory.
    writeBackOutput();
    Buffer().swap(mInBuffer);
    mRecord.inData = nullptr;
    mRecord.inRowBytes = 0;
    mRecord.outData = nullptr;
    mRecord.outRowBytes = 0;
}

int CHostSimulator::UiStepThunk(intptr_t hostWindow, const SemaroPlaneView* input, SemaroPlaneView* output, void* user,
                                char* failMessage, int failMessageSize)
{
    // The user pointer is the simulator that setUiStep() registered.
    auto* self = static_cast<CHostSimulator*>(user);
    if (!self || !self->mUiStep || !input || !output)
        return SemaroUiFailUnknown;
    std::string message;
    int answer;
    // Nothing of C++ may cross back into the module.
    try {
        answer = self->mUiStep(hostWindow, *input, *output, message);
    } catch (...) {
        answer = SemaroUiFailUnknown;
        // The step may have set a message before it threw; it is dropped together with the answer.
        message.clear();
    }
    if (failMessage && failMessageSize > 0) {
        // One byte is kept for the terminator, so a buffer of 8 takes at most 7 characters and a
        // longer message is cut. Without a message the module gets an empty string.
        const size_t n = std::min(message.size(), static_cast<size_t>(failMessageSize - 1));
        std::memcpy(failMessage, message.data(), n);
        failMessage[n] = '\0';
    }
    return answer;
}

int CHostSimulator::MessageBoxThunk(const char* title, const char* text, int icon, int buttons, void* user)
{
    auto* self = static_cast<CHostSimulator*>(user);
    MessageBoxRecord box{title ? title : "", text ? text : "", icon, buttons};
    if (self) {
        // Recorded before the listener runs, so the box is kept even if the listener throws. The
        // exception stops here because the caller is the module.
        self->mMessageBoxes.push_back(box);
        if (self->mMessageBoxListener) {
            try {
                self->mMessageBoxListener(box);
            } catch (...) {
            }
        }
    }
    if (buttons & (SemaroButtonYes | SemaroButtonNo)) {
        // The prepared answer counts only if the box has that button; otherwise No is given where
        // offered, else Yes. A box with Yes and Cancel thus gets Yes when the prepared answer is
        // No.
        const int answer = self ? self->mQuestionAnswer : int(SemaroButtonNo);
        if (buttons & answer)
            return answer;
        return (buttons & SemaroButtonNo) ? int(SemaroButtonNo) : int(SemaroButtonYes);
    }
    // A user who reads a box and confirms it.
    if (buttons & SemaroButtonOk)
        return SemaroButtonOk;
    if (buttons & SemaroButtonCancel)
        return SemaroButtonCancel;
    // Picks the lowest button bit that is set, as 12 & -12 gives 4; a box without buttons is
    // answered with OK.
    return buttons ? (buttons & -buttons) : int(SemaroButtonOk);
}
