#pragma once

#include "host/CHostDocument.h"
#include "host/FilterInterface.h"
#include "plugin/SemaroPluginHooks.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A host of the filter interface, for tests and the command-line host: it
// holds a document and a filter rectangle, loads a filter module, calls its
// selectors and serves its advanceState requests the way a photo editor
// does. It is deliberately strict: input rows are padded, the output buffer
// holds a marker instead of the image (the module's description tells the
// host not to pre-fill it), requests outside the document are refused, and
// what the module wrote reaches the document even when it then fails.
//
// One simulator drives a module at a time; the module stays loaded for the
// life of the process, as a host keeps its plug-ins.
class CHostSimulator
{
public:
    struct MessageBoxRecord
    {
        std::string title;
        std::string text;
        int icon;    // SemaroIcon...
        int buttons; // SemaroButton... bits
    };
    struct SelectorCall
    {
        int16_t selector;
        int16_t result;
    };

    // The user-interface step of a Start call (see SemaroUiStepProc); the
    // answer is a SemaroUi... code, failMessage goes back with a failure.
    using UiStep = std::function<int(intptr_t hostWindow, const SemaroPlaneView& input, SemaroPlaneView& output,
                                     std::string& failMessage)>;
    // The host's pixel buffers; they are filled right after they are made.
    using Buffer = std::vector<uint8_t, ParallelMemory::DefaultInitAllocator<uint8_t>>;
    using MessageBoxListener = std::function<void(const MessageBoxRecord&)>;

    // A window handle no real window has, so that tests recognise it.
    static constexpr intptr_t kHostWindow = 0x5E3A40;
    // What the output buffer holds before the module writes it.
    static constexpr uint8_t kOutMarker8 = 0xA5;
    static constexpr uint16_t kOutMarker16 = 0xA5A5;
    // What the padding after each input row holds.
    static constexpr uint8_t kPadMarker8 = 0x5A;
    static constexpr uint16_t kPadMarker16 = 0x5A5A;
    // Even, so that 16-bit rows stay aligned; no whole number of pixels of
    // 3 or 5 channels, so that a module that steps rows by width misreads.
    static constexpr int kDefaultRowPadding = 14;
    // A module that never stops asking for buffers is given up on, as a user
    // would cancel it.
    static constexpr int kMaxContinueCalls = 100000;
    // The memory the host's buffers and a module's planes take per pixel
    // besides the document: what a host must have free to run the module.
    static constexpr uint32_t kRunBytesPerPixel = 15;

    // The filter rectangle starts as the whole document.
    explicit CHostSimulator(CHostDocument document);
    ~CHostSimulator();
    CHostSimulator(const CHostSimulator&) = delete;
    CHostSimulator& operator=(const CHostSimulator&) = delete;

    CHostDocument& document() { return mDocument; }
    const CHostDocument& document() const { return mDocument; }
    // A selection's bounds in document coordinates; throws
    // std::invalid_argument unless it is non-empty and inside the document.
    void setFilterRect(int left, int top, int width, int height);
    FilterRect filterRect() const { return mFilterRect; }
    // Bytes after each row of a buffer (made even for 16-bit documents).
    void setRowPadding(int bytes);

    // Loads the module and finds PluginMain and the optional hooks. A path
    // without a slash names a file in the current folder, never a library
    // on the loader's search path.
    bool load(const std::string& path);
    // Serves an entry point of this process as the module, for a tool that
    // runs the filter itself but exchanges pixels as the module does.
    void useEntryPoint(PluginMainProc entry);
    bool loaded() const { return mPluginMain != nullptr; }
    const std::string& loadError() const { return mLoadError; }
    void* symbol(const char* name) const;
    bool hasUiStepHook() const { return mSetUiStep != nullptr; }
    bool hasMessageBoxHook() const { return mSetMessageBoxHandler != nullptr; }

    // Installs a user-interface step through the module's hook (an empty
    // step restores the module's own); false when the module has no hook.
    bool setUiStep(UiStep step);
    // The module shows its message boxes itself (a host on a desktop, whose
    // user answers them); they are no longer recorded.
    void restoreModuleMessageBoxes();
    // The window handle the record's platform data carries (kHostWindow
    // unless told otherwise; 0 for a host without a window).
    void setHostWindow(intptr_t handle) { mPlatformData.hwnd = handle; }
    // What the host asks of the run beyond the interface (see
    // FilterHostRequest); null, the default, asks nothing. Not owned.
    void setHostRequest(FilterHostRequest* request) { mHostRequest = request; }
    // Called for every message box as it is shown (they are recorded anyway).
    void setMessageBoxListener(MessageBoxListener listener) { mMessageBoxListener = std::move(listener); }
    // What a question (a box with Yes and No) is answered with; No unless
    // told otherwise, since nobody reads the boxes of a host without a desktop.
    void setQuestionAnswer(int button) { mQuestionAnswer = button; }

    static UiStep AcceptStep();
    static UiStep CancelStep();
    static UiStep FailStep(const std::string& message);
    static UiStep FailUnknownStep();
    // Accepts after letting change modify the output plane.
    static UiStep ModifyStep(std::function<void(SemaroPlaneView& output)> change);

    // The selectors; each returns the module's result code and records it.
    // Throws std::logic_error when no module is loaded.
    int16_t about();
    int16_t parameters();
    int16_t prepare(int32_t maxSpace);
    int16_t start();
    // Serves the requests left in the record first, as a host does between
    // Start and Continue; a refused request ends the call with its code.
    int16_t continueFilter();
    int16_t finish();
    // Any selector value, as a faulty host might pass.
    int16_t callSelector(int16_t selector);
    // A filter use as a host runs it: Prepare, Start, Continue while the
    // module leaves requests, Finish after success; stops at the first error.
    int16_t runFilter(int32_t maxSpace);

    // The n-th advanceState call from now (1: the next) returns code and
    // does nothing else.
    void failAdvanceState(int n, int16_t code);

    FilterRecord& record() { return mRecord; }
    const FilterRecord& record() const { return mRecord; }
    const AboutRecord& aboutRecord() const { return mAboutRecord; }
    intptr_t data() const { return mData; }
    SPBasicSuite* basicSuite() const;

    const std::vector<MessageBoxRecord>& messageBoxes() const { return mMessageBoxes; }
    const std::vector<SelectorCall>& calls() const { return mCalls; }
    // The code of every advanceState call of the module, in order.
    const std::vector<int16_t>& advanceStateResults() const { return mAdvanceResults; }
    // Forgets the records and a fault not yet injected.
    void clearRecords();

private:
    struct PendingOutput
    {
        Buffer buffer;
        FilterRect rect{};
        int loPlane = 0;
        int planes = 0;
        int32_t rowBytes = 0;
    };

    static FilterError AdvanceStateThunk();
    static int UiStepThunk(intptr_t hostWindow, const SemaroPlaneView* input, SemaroPlaneView* output, void* user,
                           char* failMessage, int failMessageSize);
    static int MessageBoxThunk(const char* title, const char* text, int icon, int buttons, void* user);

    FilterError advanceState();
    FilterError serveRequests();
    FilterError checkRequest(const FilterRect& rect, int loPlane, int hiPlane) const;
    void writeBackOutput();
    void releaseBuffers();
    int32_t rowBytesFor(const FilterRect& rect, int planes) const;
    void prepareRecord();
    int16_t invoke(int16_t selector, void* record);
    bool requestsPending() const;
    void removeHooks();

    CHostDocument mDocument;
    FilterRect mFilterRect{};
    int mRowPadding = kDefaultRowPadding;

    void* mModule = nullptr;
    PluginMainProc mPluginMain = nullptr;
    SemaroSetUiStepProc mSetUiStep = nullptr;
    SemaroSetMessageBoxHandlerProc mSetMessageBoxHandler = nullptr;
    std::string mLoadError;
    UiStep mUiStep;
    MessageBoxListener mMessageBoxListener;
    int mQuestionAnswer = SemaroButtonNo;

    FilterRecord mRecord{};
    AboutRecord mAboutRecord{};
    PlatformData mPlatformData{};
    FilterHostRequest* mHostRequest = nullptr;
    intptr_t mData = 0;

    Buffer mInBuffer;
    PendingOutput mOutput;

    int mFailAtCall = 0; // 0: no fault pending
    int16_t mFailCode = 0;

    std::vector<MessageBoxRecord> mMessageBoxes;
    std::vector<SelectorCall> mCalls;
    std::vector<int16_t> mAdvanceResults;
};
