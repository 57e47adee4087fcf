// The simulated host against the stand-in module, whose PluginMain a test
// takes over to play the plug-in: what a real host hands out and takes back.
#include "host/CHostSimulator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

extern "C" {
// These signatures must match the module's exported functions by hand: symbols are cast to them,
// so the compiler cannot notice a difference.
typedef void (*FakeScriptProc)(int16_t selector, void* record, intptr_t* data, int16_t* result, void* user);
typedef void (*FakeSetScriptProc)(FakeScriptProc script, void* user);
typedef int (*FakeShowMessageBoxProc)(const char* title, const char* text, int icon, int buttons);
typedef int (*FakeRunUiStepProc)(intptr_t hostWindow, const SemaroPlaneView* input, SemaroPlaneView* output,
                                 char* failMessage, int failMessageSize);
}

// Every sample different, so that a sample from the wrong place shows.
uint16_t Pattern(int depth, int c, int x, int y)
{
    // The 16-bit values stay well inside the range: channel 4 at (8, 4) gives 20000 + 2400 + 4000
    // + 1 = 26401. The 8-bit ones wrap at 256; channel 2 at (1, 1) gives 100 + 7 + 13 + 1 = 121.
    return depth == 16 ? static_cast<uint16_t>(c * 5000 + x * 300 + y * 1000 + 1)
                       : static_cast<uint16_t>((c * 50 + x * 7 + y * 13 + 1) % 256);
}

CHostDocument PatternDocument(int width, int height, int channels, int depth)
{
    CHostDocument doc(width, height, channels, depth);
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                doc.setSample(c, x, y, Pattern(depth, c, x, y));
    return doc;
}

// Takes left, top, right, bottom, while FilterRect is laid out top, left, bottom, right. Right and
// bottom are exclusive: Rect(3, 2, 8, 6) is 5 wide and 4 high.
FilterRect Rect(int left, int top, int right, int bottom)
{
    return FilterRect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
}

// index counts samples within the row, not pixels or bytes: with interleaved planes, plane p of
// pixel x is at x * planes + p. rowBytes is in bytes, so the row is found before the cast to
// 16-bit samples.
uint16_t BufferSample(const void* data, int32_t rowBytes, int depth, int index, int y)
{
    const auto* row = static_cast<const uint8_t*>(data) + static_cast<size_t>(rowBytes) * y;
    return depth == 16 ? reinterpret_cast<const uint16_t*>(row)[index] : row[index];
}

// The counterpart of BufferSample with the same indexing; at depth 8 only the low byte of v is
// kept.
void SetBufferSample(void* data, int32_t rowBytes, int depth, int index, int y, uint16_t v)
{
    auto* row = static_cast<uint8_t*>(data) + static_cast<size_t>(rowBytes) * y;
    if (depth == 16)
        reinterpret_cast<uint16_t*>(row)[index] = v;
    else
        row[index] = static_cast<uint8_t>(v);
}

// A host on the stand-in module; script plays the module's PluginMain.
class HostSimulatorTest : public ::testing::Test
{
protected:
    using Script = std::function<void(int16_t selector, void* record, intptr_t* data, int16_t* result)>;

    // May be called repeatedly within a test. The assignment destroys the previous host before
    // load runs on the new one, so the old host's cleanup cannot undo what the new one sets up
    // while loading.
    void makeHost(CHostDocument document)
    {
        host = std::make_unique<CHostSimulator>(std::move(document));
        ASSERT_TRUE(host->load(SEMARO_FAKE_MODULE_PATH)) << host->loadError();
        setScript = reinterpret_cast<FakeSetScriptProc>(host->symbol("FakeSetScript"));
        ASSERT_NE(setScript, nullptr);
        // From here on PluginMain goes to the thunk, with this fixture as its user pointer. The
        // module keeps that pointer in a global until TearDown clears it.
        setScript(&ScriptThunk, this);
    }

    // The module's script slot is global and would outlive this fixture, so it is cleared before
    // the members go. setScript is still null if no host was made or its module did not load.
    void TearDown() override
    {
        if (setScript)
            setScript(nullptr, nullptr);
    }

    // Runs body as the module's Start.
    int16_t startWith(const std::function<void(FilterRecord& r, int16_t& result)>& body)
    {
        // Other selectors are ignored. The script refers to body without copying it, and body may
        // be a temporary of the caller, so a host call made after startWith has returned needs a
        // script of its own.
        script = [&body](int16_t selector, void* record, intptr_t*, int16_t* result) {
            if (selector == filterSelectorStart)
                body(*static_cast<FilterRecord*>(record), *result);
        };
        return host->start();
    }

    // A plain function pointer cannot carry a capture, so the fixture travels as the user pointer.
    // Calling an empty std::function would throw, hence the check; the module call then does
    // nothing.
    static void ScriptThunk(int16_t selector, void* record, intptr_t* data, int16_t* result, void* user)
    {
        auto* self = static_cast<HostSimulatorTest*>(user);
        if (self->script)
            self->script(selector, record, data, result);
    }

    std::unique_ptr<CHostSimulator> host;
    // Null until makeHost has found the symbol, which is what TearDown goes by.
    FakeSetScriptProc setScript = nullptr;
    // What the thunk runs; tests may replace it between calls without registering anything with
    // the module again.
    Script script;
};

// Reads every sample of the buffer back through the interleaved index and compares it with the
// document position it should come from. For planes 1..3 of Rect(1, 1, 10, 7) a row holds 9 * 3 =
// 27 samples, and index 7 is plane 2 of document column 3.
TEST_F(HostSimulatorTest, DeliversTheRequestedPlanesInterleavedInPaddedRows)
{
    struct Case
    {
        // lo and hi are both included, so a single plane has lo equal to hi.
        int depth, channels, lo, hi;
        FilterRect rect;
    };
    const std::vector<Case> cases = {
        {8, 3, 0, 0, Rect(3, 2, 8, 6)},  // one plane of a selection away from (0, 0)
        {8, 4, 1, 3, Rect(1, 1, 10, 7)}, // several planes interleave
        {8, 2, 1, 1, Rect(0, 0, 11, 7)}, // the whole document
        {16, 1, 0, 0, Rect(5, 3, 6, 4)}, // a single pixel
        {16, 5, 0, 4, Rect(2, 0, 9, 5)}, // every plane of a five-channel document
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("depth " + std::to_string(k.depth) + ", planes " + std::to_string(k.lo) + ".."
                     + std::to_string(k.hi));
        makeHost(PatternDocument(11, 7, k.channels, k.depth));
        const int w = k.rect.right - k.rect.left;
        const int h = k.rect.bottom - k.rect.top;
        const int planes = k.hi - k.lo + 1;
        const int sampleBytes = k.depth / 8;
        startWith([&](FilterRecord& r, int16_t&) {
            r.inRect = k.rect;
            r.inLoPlane = int16_t(k.lo);
            r.inHiPlane = int16_t(k.hi);
            // An empty output rectangle keeps this call to input alone, which is why outData is
            // expected to be null.
            r.outRect = Rect(0, 0, 0, 0);
            ASSERT_EQ(r.advanceState(), noErr);
            ASSERT_NE(r.inData, nullptr);
            EXPECT_EQ(r.outData, nullptr);
            // Strictly greater: rows must carry padding, so that code stepping by width instead of
            // inRowBytes reads wrong samples here.
            ASSERT_GT(r.inRowBytes, w * planes * sampleBytes);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x)
                    for (int p = 0; p < planes; ++p)
                        ASSERT_EQ(BufferSample(r.inData, r.inRowBytes, k.depth, x * planes + p, y),
                                  Pattern(k.depth, k.lo + p, k.rect.left + x, k.rect.top + y))
                            << "x " << x << " y " << y << " plane " << p;
                // The first sample after the row's pixels must hold the marker, so that a module
                // reading past its pixels picks up a recognisable value.
                const int firstPad = w * planes;
                EXPECT_EQ(BufferSample(r.inData, r.inRowBytes, k.depth, firstPad, y),
                          k.depth == 16 ? CHostSimulator::kPadMarker16 : CHostSimulator::kPadMarker8);
            }
        });
        // Exactly one entry: whatever the host does when Start returns is not recorded as an
        // advanceState call.
        EXPECT_EQ(host->advanceStateResults(), std::vector<int16_t>{noErr});
    }
}

TEST_F(HostSimulatorTest, EmptyRequestsGiveNullBuffersWhateverTheirPlanes)
{
    makeHost(PatternDocument(6, 4, 3, 8));
    startWith([](FilterRecord& r, int16_t&) {
        // A real buffer first, so that the null pointers below show it was withdrawn and not
        // merely that none was ever handed out.
        r.inRect = Rect(0, 0, 6, 4);
        r.inLoPlane = r.inHiPlane = 0;
        ASSERT_EQ(r.advanceState(), noErr);
        ASSERT_NE(r.inData, nullptr);
        // Zero width, zero height; planes of an empty request are not looked at.
        r.inRect = Rect(2, 1, 2, 4);
        // Rect(2, 1, 2, 4) above is 0 wide and 3 high, this one 6 wide and 0 high. Plane 9 does
        // not exist in a document of 3, so the call could not succeed if planes were checked
        // first.
        r.outRect = Rect(0, 3, 6, 3);
        r.inLoPlane = r.inHiPlane = r.outLoPlane = r.outHiPlane = 9;
        ASSERT_EQ(r.advanceState(), noErr);
        EXPECT_EQ(r.inData, nullptr);
        EXPECT_EQ(r.outData, nullptr);
        EXPECT_EQ(r.inRowBytes, 0);
        EXPECT_EQ(r.outRowBytes, 0);
    });
}

// Follows two output requests for the same rectangle, plane 1 and then plane 2, and checks when
// each reaches the document. The first arrives with the second advanceState, the second when Start
// returns.
TEST_F(HostSimulatorTest, OutputStartsAsMarkerAndReachesTheDocumentOnTheNextCallAndAtTheEnd)
{
    for (int depth : {8, 16}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        const CHostDocument original = PatternDocument(9, 6, 3, depth);
        makeHost(original);
        const FilterRect rect = Rect(2, 1, 6, 4);
        const uint16_t marker = depth == 16 ? CHostSimulator::kOutMarker16 : CHostSimulator::kOutMarker8;
        startWith([&](FilterRecord& r, int16_t&) {
            r.inRect = Rect(0, 0, 0, 0);
            r.outRect = rect;
            r.outLoPlane = r.outHiPlane = 1;
            ASSERT_EQ(r.advanceState(), noErr);
            // The rectangle is 4 pixels wide, so a row needs 4 bytes at depth 8 and 8 at depth 16;
            // more than that means padding.
            ASSERT_GT(r.outRowBytes, 4 * depth / 8);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x)
                    ASSERT_EQ(BufferSample(r.outData, r.outRowBytes, depth, x, y), marker);
            // Only the first row is written: the rest must come back as the marker.
            for (int x = 0; x < 4; ++x)
                SetBufferSample(r.outData, r.outRowBytes, depth, x, 0, 200);
            EXPECT_EQ(host->document(), original) << "written back before the next call";

            // The record already names plane 2 when the host takes back the buffer for plane 1.
            // The host must therefore go by the planes of the earlier request, not by what the
            // record says now.
            r.outLoPlane = r.outHiPlane = 2;
            ASSERT_EQ(r.advanceState(), noErr);
            // Buffer position (0, 0) lands at document (2, 1), the rectangle's corner, and (3, 0)
            // at (5, 1).
            EXPECT_EQ(host->document().sample(1, 2, 1), 200);
            EXPECT_EQ(host->document().sample(1, 5, 1), 200);
            // Rows the module left alone carry the marker into the document, so a plug-in that
            // forgets pixels is seen to have done so instead of showing the old image.
            EXPECT_EQ(host->document().sample(1, 2, 2), marker);
            EXPECT_EQ(host->document().sample(1, 5, 3), marker);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x)
                    SetBufferSample(r.outData, r.outRowBytes, depth, x, y, 7);
        });
        const CHostDocument& doc = host->document();
        EXPECT_EQ(doc.sample(2, 2, 1), 7) << "the last buffer is taken when Start returns";
        EXPECT_EQ(doc.sample(2, 5, 3), 7);
        // Nothing outside the rectangle or in the planes not asked for.
        EXPECT_EQ(doc.sample(2, 1, 1), original.sample(2, 1, 1));
        // Right and bottom are exclusive: column 6 and row 4 are the first ones outside and must
        // keep their samples.
        EXPECT_EQ(doc.sample(2, 6, 3), original.sample(2, 6, 3));
        EXPECT_EQ(doc.sample(2, 2, 4), original.sample(2, 2, 4));
        EXPECT_EQ(doc.sample(0, 3, 2), original.sample(0, 3, 2));
        // With Start over, the record must no longer point to a buffer the host has taken back.
        EXPECT_EQ(host->record().outData, nullptr);
    }
}

// Runs every case once as an input and once as an output request. A refused request must give
// paramErr, a null buffer on that side and an unchanged document.
TEST_F(HostSimulatorTest, RefusesRequestsOutsideTheDocumentOrItsPlanes)
{
    struct Case
    {
        const char* what;
        FilterRect rect;
        // Both ends are included, so 0 to 2 is all three planes and 1 to 3 already goes one too
        // far.
        int lo, hi;
        int16_t expected;
    };
    // The document is 8 x 5 with 3 planes.
    const std::vector<Case> cases = {
        {"exactly the document", Rect(0, 0, 8, 5), 0, 2, noErr},
        {"one column too far", Rect(0, 0, 9, 5), 0, 0, paramErr},
        {"one row too far", Rect(2, 1, 8, 6), 0, 0, paramErr},
        {"left of the document", Rect(-1, 0, 3, 3), 0, 0, paramErr},
        {"above the document", Rect(0, -2, 3, 3), 0, 0, paramErr},
        {"inverted rectangle", Rect(5, 0, 3, 3), 0, 0, paramErr},
        {"plane past the last", Rect(0, 0, 2, 2), 1, 3, paramErr},
        {"negative plane", Rect(0, 0, 2, 2), -1, 0, paramErr},
        {"planes backwards", Rect(0, 0, 2, 2), 2, 1, paramErr},
    };
    for (bool output : {false, true})
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.what) + (output ? " (output)" : " (input)"));
            const CHostDocument original = PatternDocument(8, 5, 3, 8);
            makeHost(original);
            startWith([&](FilterRecord& r, int16_t&) {
                (output ? r.outRect : r.inRect) = k.rect;
                (output ? r.outLoPlane : r.inLoPlane) = int16_t(k.lo);
                (output ? r.outHiPlane : r.inHiPlane) = int16_t(k.hi);
                EXPECT_EQ(r.advanceState(), k.expected);
                // An accepted output buffer starts out as markers, so it has to be filled or the
                // final comparison fails. Rows interleave 3 planes: i = 7 is plane 7 % 3 = 1 of
                // column 7 / 3 = 2.
                if (k.expected != noErr) {
                    EXPECT_EQ(output ? r.outData : r.inData, nullptr);
                } else if (output) {
                    // Write the image back as it was, so that the document must stay equal.
                    for (int y = 0; y < 5; ++y)
                        for (int i = 0; i < 8 * 3; ++i)
                            SetBufferSample(r.outData, r.outRowBytes, 8, i, y, original.sample(i % 3, i / 3, y));
                }
            });
            EXPECT_EQ(host->advanceStateResults(), std::vector<int16_t>{k.expected});
            // Holds for both outcomes: a refusal writes nothing, and the accepted output request
            // wrote the same image back.
            EXPECT_EQ(host->document(), original);
        }
}

// Makes the second of three identical calls fail and checks that the first buffer survives it:
// same pointer, nothing written back, and still taken by the third call.
TEST_F(HostSimulatorTest, FailsOnlyTheChosenCallAndChangesNothingOnIt)
{
    const CHostDocument original = PatternDocument(4, 3, 1, 8);
    makeHost(original);
    // Calls are counted from 1, so this picks the second one.
    host->failAdvanceState(2, -108);
    startWith([&](FilterRecord& r, int16_t& result) {
        r.outRect = Rect(0, 0, 4, 3);
        r.outLoPlane = r.outHiPlane = 0;
        ASSERT_EQ(r.advanceState(), noErr);
        void* firstBuffer = r.outData;
        // Fills 3 whole rows, padding included; only the pixels may reach the document.
        std::memset(firstBuffer, 9, static_cast<size_t>(r.outRowBytes) * 3);
        // Stored as Start's own result too, so the failure must show up in the host's list of
        // calls although the third advanceState succeeds.
        result = r.advanceState();
        EXPECT_EQ(result, -108);
        EXPECT_EQ(r.outData, firstBuffer) << "a failed call hands out nothing new";
        EXPECT_EQ(host->document(), original) << "a failed call takes nothing back";
        EXPECT_EQ(r.advanceState(), noErr);
        EXPECT_EQ(host->document().sample(0, 3, 2), 9);
    });
    EXPECT_EQ(host->advanceStateResults(), (std::vector<int16_t>{noErr, -108, noErr}));
    ASSERT_EQ(host->calls().size(), 1u);
    EXPECT_EQ(host->calls()[0].result, -108);
}

// Sends each selector once, in order, and notes what the module was given: which record, and the
// data value as it stood on entry. Each call answers with its negated selector, so a result filed
// under the wrong call would show.
TEST_F(HostSimulatorTest, SelectorsReachTheModuleWithTheHostsRecords)
{
    makeHost(PatternDocument(20, 10, 4, 16));
    // Takes left, top, width and height; the record checked below holds edges: 3 + 10 = 13 and 2 +
    // 7 = 9.
    host->setFilterRect(3, 2, 10, 7);
    struct Seen
    {
        int16_t selector;
        void* record;
        // The value, not the pointer, because the module changes what the pointer leads to.
        intptr_t data;
    };
    std::vector<Seen> seen;
    script = [&](int16_t selector, void* record, intptr_t* data, int16_t* result) {
        // Noted before Prepare stores 42, so Prepare itself still sees 0 and Start is the first to
        // see 42.
        seen.push_back({selector, record, *data});
        if (selector == filterSelectorPrepare) {
            auto* r = static_cast<FilterRecord*>(record);
            // Half of the 123456 passed to prepare, 61728, shows that maxSpace was set before the
            // call and that the module's own request stays in the record.
            r->bufferSpace = r->maxSpace / 2;
            *data = 42; // the module's own state, kept by the host between calls
        }
        *result = static_cast<int16_t>(-selector);
    };
    host->about();
    host->parameters();
    host->prepare(123456);
    host->start();
    host->continueFilter();
    host->finish();
    host->callSelector(9);

    const std::vector<int16_t> order = {0, 1, 2, 3, 4, 5, 9};
    ASSERT_EQ(seen.size(), order.size());
    ASSERT_EQ(host->calls().size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(seen[i].selector, order[i]);
        EXPECT_EQ(host->calls()[i].selector, order[i]);
        EXPECT_EQ(host->calls()[i].result, -order[i]);
        EXPECT_EQ(seen[i].data, i <= 2 ? 0 : 42);
        // Selector 0 gets the about record and the others the filter record; a module casts the
        // pointer by selector, so a mix-up would make it read the wrong structure.
        EXPECT_EQ(seen[i].record, order[i] == 0 ? static_cast<const void*>(&host->aboutRecord())
                                                : static_cast<const void*>(&host->record()));
    }
    const AboutRecord& about = host->aboutRecord();
    ASSERT_NE(about.platformData, nullptr);
    EXPECT_EQ(about.platformData->hwnd, CHostSimulator::kHostWindow);
    EXPECT_EQ(about.sSPBasic, host->basicSuite());

    const FilterRecord& r = host->record();
    EXPECT_EQ(r.maxSpace, 123456);
    EXPECT_EQ(r.bufferSpace, 61728);
    EXPECT_EQ(r.planes, 4);
    EXPECT_EQ(r.depth, 16);
    EXPECT_EQ(r.filterRect.left, 3);
    EXPECT_EQ(r.filterRect.top, 2);
    EXPECT_EQ(r.filterRect.right, 13);
    EXPECT_EQ(r.filterRect.bottom, 9);
    ASSERT_NE(r.platformData, nullptr);
    EXPECT_EQ(r.platformData->hwnd, CHostSimulator::kHostWindow);
    EXPECT_EQ(r.sSPBasic, host->basicSuite());
    EXPECT_EQ(host->data(), 42);
}

// A module may leave a request in the record and return instead of calling advanceState. runFilter
// has to serve it before Continue, and an error from Start must end the run with neither Continue
// nor Finish.
TEST_F(HostSimulatorTest, RunFilterServesLeftRequestsBeforeContinueAndStopsAtAnError)
{
    struct Case
    {
        int16_t startResult;
        std::vector<int16_t> selectors;
    };
    const std::vector<Case> cases = {
        {noErr, {2, 3, 4, 5}},
        {userCanceledErr, {2, 3}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("Start returns " + std::to_string(k.startResult));
        makeHost(PatternDocument(5, 4, 3, 8));
        uint16_t deliveredAtContinue = 0;
        script = [&](int16_t selector, void* record, intptr_t*, int16_t* result) {
            auto* r = static_cast<FilterRecord*>(record);
            if (selector == filterSelectorStart) {
                // The classic way: ask, return, get the buffer with Continue.
                r->inRect = Rect(1, 1, 3, 3);
                // Set and left there on purpose: no advanceState call follows in Start.
                r->inLoPlane = r->inHiPlane = 2;
                *result = k.startResult;
            } else if (selector == filterSelectorContinue) {
                // Without a delivered buffer the variable stays 0, and the comparison below fails
                // instead of the test crashing; the expected sample is 121.
                if (r->inData)
                    deliveredAtContinue = BufferSample(r->inData, r->inRowBytes, 8, 0, 0);
                // The request is withdrawn so that nothing is left to serve and the run can go on
                // to Finish after a single Continue.
                r->inRect = Rect(0, 0, 0, 0);
            }
        };
        EXPECT_EQ(host->runFilter(1 << 20), k.startResult);
        std::vector<int16_t> selectors;
        for (const auto& call : host->calls())
            selectors.push_back(call.selector);
        EXPECT_EQ(selectors, k.selectors);
        if (k.startResult == noErr) {
            EXPECT_EQ(deliveredAtContinue, Pattern(8, 2, 1, 1));
        }
    }
}

// Calls the module's box hook directly, as a plug-in would, and checks the answer, the stored
// record and the listener for each box.
TEST_F(HostSimulatorTest, RecordsMessageBoxesAndAnswersThemLikeAUser)
{
    makeHost(PatternDocument(2, 2, 1, 8));
    auto show = reinterpret_cast<FakeShowMessageBoxProc>(host->symbol("FakeShowMessageBox"));
    ASSERT_NE(show, nullptr);
    std::vector<std::string> heard;
    host->setMessageBoxListener([&](const CHostSimulator::MessageBoxRecord& box) { heard.push_back(box.title); });

    EXPECT_EQ(show("Norvane Semaro", "first\nsecond", SemaroIconCritical, SemaroButtonOk), SemaroButtonOk);
    EXPECT_EQ(show("Ask", "sure?", SemaroIconWarning, SemaroButtonOk | SemaroButtonCancel), SemaroButtonOk);
    EXPECT_EQ(show("Only cancel", "", SemaroIconInformation, SemaroButtonCancel), SemaroButtonCancel);
    // Nobody reads the boxes: a question is never confirmed unless the host is told to.
    EXPECT_EQ(show("Delete?", "", SemaroIconQuestion, SemaroButtonYes | SemaroButtonNo), SemaroButtonNo);
    // Changes the answer for later questions only; the earlier one was already answered with No.
    host->setQuestionAnswer(SemaroButtonYes);
    EXPECT_EQ(show("Delete?", "", SemaroIconQuestion, SemaroButtonYes | SemaroButtonNo), SemaroButtonYes);
    host->setQuestionAnswer(SemaroButtonNo);

    const auto& boxes = host->messageBoxes();
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0].title, "Norvane Semaro");
    EXPECT_EQ(boxes[0].text, "first\nsecond");
    EXPECT_EQ(boxes[0].icon, SemaroIconCritical);
    EXPECT_EQ(boxes[1].buttons, SemaroButtonOk | SemaroButtonCancel);
    EXPECT_EQ(heard, (std::vector<std::string>{"Norvane Semaro", "Ask", "Only cancel", "Delete?", "Delete?"}));

    // The module outlives the host: it must not call back into a dead one.
    host.reset();
    // The module answers -1 when no handler is installed, so this shows that the host removed its
    // handler on destruction. The function pointer stays usable because the module is still
    // loaded.
    EXPECT_EQ(show("After", "the host is gone", SemaroIconInformation, SemaroButtonOk), -1);
}

// Runs the ready-made steps, a step that throws and a step of the test's own through the hook the
// host installs in the module, then checks that the hook goes away both on request and with the
// host.
TEST_F(HostSimulatorTest, UiStepsAnswerThroughTheModuleHook)
{
    makeHost(PatternDocument(2, 2, 3, 8));
    auto run = reinterpret_cast<FakeRunUiStepProc>(host->symbol("FakeRunUiStep"));
    ASSERT_NE(run, nullptr);
    // Each plane has a distinct first value, so a swapped plane shows: blue[0] must read 9, the
    // start of the third row.
    uint8_t inPixels[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    uint8_t outPixels[3][4] = {};
    const SemaroPlaneView input{2, 2, inPixels[0], inPixels[1], inPixels[2]};
    SemaroPlaneView output{2, 2, outPixels[0], outPixels[1], outPixels[2]};

    struct Case
    {
        const char* what;
        CHostSimulator::UiStep step;
        int answer;
        std::string message;
    };
    // The throwing step must come back as an ordinary answer, because the module calls through a C
    // function pointer and has no way to handle an exception.
    const std::vector<Case> cases = {
        {"accept", CHostSimulator::AcceptStep(), SemaroUiAccept, ""},
        {"cancel", CHostSimulator::CancelStep(), SemaroUiCancel, ""},
        {"fail", CHostSimulator::FailStep("[w]No memory left."), SemaroUiFail, "[w]No memory left."},
        {"fail unknown", CHostSimulator::FailUnknownStep(), SemaroUiFailUnknown, ""},
        {"modify", CHostSimulator::ModifyStep([](SemaroPlaneView& out) { out.green[3] = 77; }), SemaroUiAccept, ""},
        {"throwing step",
         [](intptr_t, const SemaroPlaneView&, SemaroPlaneView&, std::string&) -> int {
             throw std::runtime_error("no exception crosses into the module");
         },
         SemaroUiFailUnknown, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(host->setUiStep(k.step));
        // Starts with text so that an empty result proves the host wrote one: the message is
        // cleared even for steps that report no failure.
        char message[64] = "untouched";
        EXPECT_EQ(run(CHostSimulator::kHostWindow, &input, &output, message, sizeof message), k.answer);
        EXPECT_EQ(std::string(message), k.message);
    }
    // Index 3 of the second plane, the sample the modify step set through green; the step that ran
    // after it left the output alone.
    EXPECT_EQ(outPixels[1][3], 77);

    // The step sees the module's window and planes; a short buffer is cut, not overrun.
    intptr_t window = 0;
    int firstInput = 0;
    host->setUiStep([&](intptr_t w, const SemaroPlaneView& in, SemaroPlaneView&, std::string& message) {
        window = w;
        firstInput = in.blue[0];
        message = "a long failure message";
        return int(SemaroUiFail);
    });
    // Filled without a terminator: reading back \"a lo\" means 4 characters and a closing zero
    // were written, exactly the 5 bytes there are.
    char shortMessage[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(run(CHostSimulator::kHostWindow, &input, &output, shortMessage, sizeof shortMessage), SemaroUiFail);
    EXPECT_EQ(std::string(shortMessage), "a lo");
    EXPECT_EQ(window, CHostSimulator::kHostWindow);
    EXPECT_EQ(firstInput, 9);

    // An empty step removes the hook, and the module then answers -100 by itself. The null message
    // buffer of size 0 must be accepted as well.
    ASSERT_TRUE(host->setUiStep(nullptr));
    EXPECT_EQ(run(CHostSimulator::kHostWindow, &input, &output, nullptr, 0), -100) << "the module's own step again";
    // Installed again so that destroying the host has a step to remove; otherwise the last check
    // would pass without showing anything.
    host->setUiStep(CHostSimulator::AcceptStep());
    host.reset();
    EXPECT_EQ(run(CHostSimulator::kHostWindow, &input, &output, nullptr, 0), -100) << "no step of a dead host";
}

// Needs no fixture because no module gets loaded: the selection checks work on the document alone.
TEST(HostSimulator, SaysWhyAModuleDoesNotLoadAndRefusesABadSelection)
{
    CHostSimulator host(CHostDocument(10, 8, 3, 8));
    EXPECT_FALSE(host.load("/nonexistent/Semaro.so"));
    EXPECT_NE(host.loadError().find("/nonexistent/Semaro.so"), std::string::npos) << host.loadError();
    // The file has to exist but not be a library, which fails differently from the missing path
    // above.
    EXPECT_FALSE(host.load(std::string(SEMARO_EXAMPLES_DIR) + "/coffee.png")) << "an image is no module";
    EXPECT_FALSE(host.loadError().empty());
    EXPECT_FALSE(host.loaded());
    // Calling a selector without a module is an error by the caller, so it throws instead of
    // returning a result code.
    EXPECT_THROW(host.start(), std::logic_error);

    struct Case
    {
        int left, top, width, height;
    };
    // On a 10 x 8 document: too wide, 9 + 2 = 11 columns, 7 + 2 = 9 rows, a negative left edge,
    // and a width of zero.
    for (const Case& k : std::vector<Case>{{0, 0, 11, 8}, {9, 0, 2, 1}, {0, 7, 1, 2}, {-1, 0, 2, 2}, {2, 2, 0, 3}})
        EXPECT_THROW(host.setFilterRect(k.left, k.top, k.width, k.height), std::invalid_argument)
            << k.left << "," << k.top << "," << k.width << "," << k.height;
    // The last pixel is still a valid selection; its exclusive edges equal the document's size.
    host.setFilterRect(9, 7, 1, 1);
    EXPECT_EQ(host.filterRect().right, 10);
    EXPECT_EQ(host.filterRect().bottom, 8);
}

} // namespace
