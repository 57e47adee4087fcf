// The real module, driven through the host simulator the way a host drives it.
#include "host/CHostSimulator.h"
#include "plugin/CARGBPlanePhotoshop.h"
#include "plugin/DescriptionResource.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <tbb/global_control.h>
#include <tbb/info.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// The module's log goes to a file of this test run (the logger is made on
// the module's first call, so the path is fixed before any test runs).
QTemporaryDir& logDir()
{
    // Made on first use and shared by later calls, so each caller gets the same folder; it is
    // deleted when the static object is destroyed at exit.
    static QTemporaryDir dir;
    return dir;
}

std::string logPath()
{
    return logDir().filePath("semaro-test.log").toStdString();
}

class ModuleEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { setenv("SEMARO_TMP_FILE", logPath().c_str(), 1); }
};
// Initialising this constant registers the environment before main runs the tests. The framework
// takes ownership of the object, so nothing here deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ModuleEnvironment);

std::string readLog()
{
    // A log that does not exist yet reads as an empty string, which lets a window opened before
    // the first module call start at 0.
    std::ifstream in(logPath());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The log lines written while the object lives.
class LogWindow
{
public:
    // Remembers just the length so far. This works as long as the log is appended to; text()
    // rereads the file, so it includes lines written since the last look.
    LogWindow() : mStart(readLog().size()) {}
    std::string text() const { return readLog().substr(mStart); }
    bool contains(const std::string& s) const { return text().find(s) != std::string::npos; }

private:
    size_t mStart;
};

CHostDocument gradientDocument(int w, int h, int channels, int depth)
{
    CHostDocument doc(w, h, channels, depth);
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Differs between neighbours and channels, so swapped or shifted samples show up.
                // For x=1, y=2, c=1 it is 37 + 22 + 61 = 120, stored at 16 bits as 120 * 128 + 1 =
                // 15361. With a handful of channels the 16-bit result stays below 32768, which
                // converts to a full 255.
                const int v8 = (x * 37 + y * 11 + c * 61) % 256;
                doc.setSample(c, x, y, static_cast<uint16_t>(depth == 16 ? v8 * 128 + c : v8));
            }
    return doc;
}

std::unique_ptr<CHostSimulator> hostFor(CHostDocument doc)
{
    auto host = std::make_unique<CHostSimulator>(std::move(doc));
    // Fatal assertions cannot be used in a function that returns a value, so a failed load is
    // recorded and the test goes on with the host it gets.
    EXPECT_TRUE(host->load(SEMARO_MODULE_PATH)) << host->loadError();
    EXPECT_TRUE(host->hasUiStepHook());
    EXPECT_TRUE(host->hasMessageBoxHook());
    return host;
}

// A step that inverts the output plane and keeps what it saw of the input.
struct InvertingStep
{
    std::vector<uint8_t> red, green, blue;
    int width = 0, height = 0;
    CHostSimulator::UiStep step()
    {
        // The closure holds a pointer to this object, which therefore has to outlive the host's
        // use of the step.
        return [this](intptr_t, const SemaroPlaneView& in, SemaroPlaneView& out, std::string&) {
            width = in.width;
            height = in.height;
            const size_t n = static_cast<size_t>(in.width) * in.height;
            red.assign(in.red, in.red + n);
            green.assign(in.green, in.green + n);
            blue.assign(in.blue, in.blue + n);
            for (size_t i = 0; i < n; ++i) {
                // Inverts what the output already holds, not the input. The document tests expect
                // 255 minus the original, so the plane must arrive filled with the image.
                out.red[i] = static_cast<uint8_t>(255 - out.red[i]);
                out.green[i] = static_cast<uint8_t>(255 - out.green[i]);
                out.blue[i] = static_cast<uint8_t>(255 - out.blue[i]);
            }
            return int(SemaroUiAccept);
        };
    }
};

} // namespace

TEST(PluginSelectors, QuietSelectorsAnswerZeroWithJustTheirFrame)
{
    auto host = hostFor(gradientDocument(4, 4, 3, 8));
    for (int16_t selector : {filterSelectorParameters, filterSelectorFinish}) {
        LogWindow log;
        EXPECT_EQ(host->callSelector(selector), 0);
        EXPECT_EQ(log.text(), "-> PluginMain.\n\tSelector value is " + std::to_string(selector) + ".\n<- PluginMain.\n");
    }
    EXPECT_TRUE(host->messageBoxes().empty());
}

TEST(PluginSelectors, ContinueAndUnknownSelectorsAreReported)
{
    auto host = hostFor(gradientDocument(4, 4, 3, 8));
    EXPECT_EQ(host->callSelector(filterSelectorContinue), 0);
    // Both selectors raise a box, but only the unknown number is also answered with an error code.
    EXPECT_EQ(host->callSelector(9), filterBadParameters);
    ASSERT_EQ(host->messageBoxes().size(), 2u);
    const auto& continueBox = host->messageBoxes()[0];
    EXPECT_EQ(continueBox.title, "Norvane Semaro");
    EXPECT_EQ(continueBox.icon, SemaroIconCritical);
    EXPECT_EQ(continueBox.buttons, SemaroButtonOk);
    EXPECT_EQ(continueBox.text.substr(0, continueBox.text.find('\n')),
              "An invalid selector was passed by Photoshop (filterSelectorContinue).");
    EXPECT_EQ(host->messageBoxes()[1].text,
              "An invalid selector was passed by Photoshop: 9\n(An invalid selector was passed by Photoshop: 9)\n\n"
              "If the problem persists, review the plug-in's log, and contact\nthe Norvane support team.");
}

TEST(PluginSelectors, PrepareAsksForTheBufferOfTheRectangle)
{
    auto host = hostFor(gradientDocument(1000, 800, 3, 8));
    LogWindow log;
    EXPECT_EQ(host->prepare(123456), 0);
    // The rectangle has 800000 pixels. The logged need is 9 for each of them and the request 27,
    // three times as much; the memory offered, 123456, is less than either and does not lower the
    // request.
    EXPECT_EQ(host->record().bufferSpace, 21600000);
    EXPECT_TRUE(log.contains("Memory info: Allowed=123456, Needed=7200000"));
}

TEST(PluginSelectors, AboutShowsTheProgramInformation)
{
    auto host = hostFor(gradientDocument(2, 2, 3, 8));
    EXPECT_EQ(host->about(), 0);
    // Without a display the program information is a plain box.
    ASSERT_EQ(host->messageBoxes().size(), 1u);
    EXPECT_EQ(host->messageBoxes()[0].title, "About Norvane Semaro");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the remaining text free.
    EXPECT_EQ(host->messageBoxes()[0].text.rfind("Norvane Semaro 2.00\n", 0), 0u) << host->messageBoxes()[0].text;
}

TEST(PluginSelectors, DescriptionResourceReadsBackFieldByField)
{
    auto host = hostFor(gradientDocument(2, 2, 3, 8));
    using Get = const uint8_t* (*)(uint32_t*);
    auto get = reinterpret_cast<Get>(host->symbol("SemaroDescriptionResource"));
    ASSERT_NE(get, nullptr);
    uint32_t size = 0;
    const uint8_t* p = get(&size);
    const std::vector<uint8_t> bytes(p, p + size);

    // The same bytes are written next to the module for resource compilers.
    const std::string module = SEMARO_MODULE_PATH;
    std::ifstream file(module.substr(0, module.rfind('/')) + "/Semaro.pipl", std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {}), bytes);

    // One read position shared by the three readers below. Each moves it past what it took, so the
    // order of the calls has to follow the layout of the resource.
    size_t at = 0;
    auto u16 = [&] { at += 2; return bytes[at - 2] | bytes[at - 1] << 8; };
    auto u32 = [&] {
        at += 4;
        // Widened before shifting, as a byte of 128 or more moved up by 24 would not fit a signed
        // int.
        return uint32_t(bytes[at - 4]) | uint32_t(bytes[at - 3]) << 8 | uint32_t(bytes[at - 2]) << 16 |
               uint32_t(bytes[at - 1]) << 24;
    };
    // Codes are stored as little-endian numbers: the characters come reversed.
    auto code = [&] {
        std::string c(bytes.begin() + at, bytes.begin() + at + 4);
        at += 4;
        return std::string(c.rbegin(), c.rend());
    };
    // The header: a 16-bit 1, a 32-bit 0 and the number of entries, which has to agree with the
    // eight in the list below.
    EXPECT_EQ(u16(), 1);
    EXPECT_EQ(u32(), 0u);
    ASSERT_EQ(u32(), 8u);
    struct Expected { std::string key; std::vector<uint8_t> data; };
    // Builds text the way the resource stores it: a length byte in front or a zero behind, then
    // zeros up to a multiple of four. "PluginMain" takes 10 + 1 = 11 bytes and is padded to 12;
    // the entry's own length field counts the padding too.
    auto text = [](const std::string& s, bool pascal) {
        std::vector<uint8_t> d;
        if (pascal)
            d.push_back(static_cast<uint8_t>(s.size()));
        d.insert(d.end(), s.begin(), s.end());
        if (!pascal)
            d.push_back(0);
        while (d.size() % 4)
            d.push_back(0);
        return d;
    };
    std::vector<uint8_t> fici;
    for (int i = 0; i < 7; ++i)
        fici.insert(fici.end(), {1, 1, 1, 0});
    const std::vector<Expected> expected = {
        {"kind", {'M', 'F', 'B', '8'}},
        {"catg", text("Norvane", true)},
        {"name", text("Semaro 2.0", true)},
        {"vers", {0, 0, 4, 0}},
        {"wx86", text("PluginMain", false)},
        {"mode", {0, 0, 0, 0}},
        {"enbl", text("in (PSHOP_ImageMode, GrayScaleMode, RGBMode, CMYKMode, HSLMode, HSBMode, MultichannelMode, "
                      "DuotoneMode, LabMode, Gray16Mode, RGB48Mode, CMYK64Mode, Lab48Mode)", false)},
        {"fici", fici},
    };
    for (const Expected& e : expected) {
        EXPECT_EQ(code(), "8BIM");
        EXPECT_EQ(code(), e.key);
        EXPECT_EQ(u32(), 0u);
        const uint32_t length = u32();
        // A wrong length would put every later read out of step, so the test stops here.
        ASSERT_EQ(length, e.data.size()) << e.key;
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + length), e.data) << e.key;
        at += length;
    }
    // Nothing may follow the last entry.
    EXPECT_EQ(at, bytes.size());
}

TEST(PluginStart, ChannelLayoutsAtBothDepths)
{
    struct Case { int channels, depth; };
    for (const Case c : {Case{1, 8}, Case{2, 8}, Case{3, 8}, Case{4, 8}, Case{1, 16}, Case{2, 16}, Case{3, 16},
                         Case{4, 16}}) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.depth) + " bits");
        const CHostDocument before = gradientDocument(9, 5, c.channels, c.depth);
        auto host = hostFor(before);
        InvertingStep step;
        host->setUiStep(step.step());
        ASSERT_EQ(host->prepare(1 << 30), 0);
        ASSERT_EQ(host->start(), 0);
        // The loops below index the saved planes by these sizes, so a mismatch must end the test
        // first.
        ASSERT_EQ(step.width, 9);
        ASSERT_EQ(step.height, 5);
        const CHostDocument& after = host->document();
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x) {
                const size_t i = static_cast<size_t>(9) * y + x;
                // Expected values come from the plane class's conversion functions, whose numbers
                // are pinned down separately in SixteenBitConversions.
                auto to8 = [&](int ch) {
                    const uint16_t s = before.sample(ch, x, y);
                    return c.depth == 16 ? CARGBPlanePhotoshop::From16(s) : static_cast<uint8_t>(s);
                };
                auto back = [&](uint8_t b) -> uint16_t {
                    return c.depth == 16 ? CARGBPlanePhotoshop::To16(b) : b;
                };
                if (c.channels <= 2) {
                    // Grey: channel 0 reaches all three; with transparency the
                    // image goes back from blue and fully opaque.
                    ASSERT_EQ(step.red[i], to8(0));
                    ASSERT_EQ(step.green[i], to8(0));
                    ASSERT_EQ(step.blue[i], to8(0));
                    ASSERT_EQ(after.sample(0, x, y), back(static_cast<uint8_t>(255 - to8(0))));
                    if (c.channels == 2) {
                        ASSERT_EQ(after.sample(1, x, y), back(255));
                    }
                } else {
                    ASSERT_EQ(step.red[i], to8(0));
                    ASSERT_EQ(step.green[i], to8(1));
                    ASSERT_EQ(step.blue[i], to8(2));
                    for (int ch = 0; ch < 3; ++ch)
                        ASSERT_EQ(after.sample(ch, x, y), back(static_cast<uint8_t>(255 - to8(ch))));
                    if (c.channels == 4) {
                        ASSERT_EQ(after.sample(3, x, y), before.sample(3, x, y));  // left as the host has it
                    }
                }
            }
    }
}

TEST(PluginStart, FiveChannelsFailAtTheWriteBack)
{
    const CHostDocument before = gradientDocument(6, 4, 5, 8);
    auto host = hostFor(before);
    host->setUiStep(CHostSimulator::AcceptStep());
    // The step accepts, so the user interface has already finished when the channel count is
    // refused; the document must still be unchanged.
    EXPECT_EQ(host->start(), userCanceledErr);
    ASSERT_EQ(host->messageBoxes().size(), 1u);
    EXPECT_EQ(host->messageBoxes()[0].text.substr(0, host->messageBoxes()[0].text.find("\n\n")),
              "The plug-in was unable to run its main processing method.\n(Unknown no of planes.)");
    EXPECT_EQ(host->document().sampleDifference(before), "");
}

TEST(PluginStart, SelectionInsideALargerDocumentWithPaddedRows)
{
    const CHostDocument before = gradientDocument(40, 30, 3, 16);
    auto host = hostFor(before);
    // Covers columns 7 to 16 and rows 5 to 11. The rectangle touches no border of the document, so
    // reading from the origin or writing past any side of the selection would be caught.
    host->setFilterRect(7, 5, 10, 7);
    // Unused space at the end of the host's rows must not slip into the planes or shift later
    // rows.
    host->setRowPadding(22);
    InvertingStep step;
    host->setUiStep(step.step());
    ASSERT_EQ(host->start(), 0);
    EXPECT_EQ(step.width, 10);
    EXPECT_EQ(step.height, 7);
    EXPECT_EQ(step.red[0], CARGBPlanePhotoshop::From16(before.sample(0, 7, 5)));
    // Index 69 is the last pixel, 6 * 10 + 9, which is column 7 + 9 = 16 and row 5 + 6 = 11 of the
    // document.
    EXPECT_EQ(step.blue[69], CARGBPlanePhotoshop::From16(before.sample(2, 16, 11)));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 7 && x < 17 && y >= 5 && y < 12;
            const uint16_t expected =
                inside ? CARGBPlanePhotoshop::To16(static_cast<uint8_t>(255 - CARGBPlanePhotoshop::From16(before.sample(1, x, y))))
                       : before.sample(1, x, y);
            ASSERT_EQ(host->document().sample(1, x, y), expected) << x << "," << y;
        }
}

TEST(PluginStart, SixteenBitConversions)
{
    struct In { uint16_t host; uint8_t plane; };
    // The results fit v * 255 / 32768 rounded down: 129 gives 1.004 and so 1, 128 gives 0.996 and
    // so 0. Even 32767 stays at 254; it takes the full 32768 to reach 255.
    for (const In c : {In{32768, 255}, In{32767, 254}, In{129, 1}, In{128, 0}, In{0, 0}})
        EXPECT_EQ(CARGBPlanePhotoshop::From16(c.host), c.plane) << c.host;
    struct Out { uint8_t plane; uint16_t host; };
    // Also rounded down: 128 * 32768 / 255 is 16448.25. Going up and down again need not restore
    // the value, as 1 becomes 128 and that comes back as 0.
    for (const Out c : {Out{255, 32768}, Out{128, 16448}, Out{1, 128}, Out{0, 0}})
        EXPECT_EQ(CARGBPlanePhotoshop::To16(c.plane), c.host) << int(c.plane);
}

TEST(PluginStart, AHostWithoutWidgetsGetsAWarningInsteadOfTheWindow)
{
    // This test's own application is a core one, made before the module
    // was loaded: no step of the host's, and no window can be made.
    const CHostDocument before = gradientDocument(8, 8, 3, 8);
    auto host = hostFor(before);
    EXPECT_EQ(host->start(), userCanceledErr);
    ASSERT_EQ(host->messageBoxes().size(), 1u);
    EXPECT_EQ(host->messageBoxes()[0].icon, SemaroIconWarning);
    EXPECT_EQ(host->messageBoxes()[0].title, "Norvane Semaro");
    EXPECT_EQ(host->messageBoxes()[0].text, "Semaro cannot show its windows: the host runs no widget application.");
    EXPECT_EQ(host->document().sampleDifference(before), "");
}

TEST(PluginStart, CancelledUserInterfaceLeavesTheDocument)
{
    const CHostDocument before = gradientDocument(8, 8, 3, 8);
    auto host = hostFor(before);
    host->setUiStep(CHostSimulator::CancelStep());
    // The same code as for a failed step, so the absence of a box is what tells a cancelled run
    // from a failed one.
    EXPECT_EQ(host->start(), userCanceledErr);
    EXPECT_TRUE(host->messageBoxes().empty());
    EXPECT_EQ(host->document().sampleDifference(before), "");
}

TEST(PluginStart, FailuresReachTheUserAsOneBox)
{
    struct Case {
        CHostSimulator::UiStep step;
        int icon;
        std::string text;
        int16_t result;
    };
    const std::string tail = "\n\nIf the problem persists, review the plug-in's log, and contact\nthe Norvane support team.";
    // The prefix in brackets chooses the form. Text marked [w] or [e] is shown as it is, without
    // the mark, under a warning icon; unmarked text becomes the detail inside a general message
    // with the support note, under a critical icon. An unknown failure supplies no text, so the
    // stage's own message fills that place.
    const std::vector<Case> cases = {
        {CHostSimulator::FailStep("[w]The image is too small."), SemaroIconWarning, "The image is too small.",
         userCanceledErr},
        {CHostSimulator::FailStep("[e]Out of licences."), SemaroIconWarning, "Out of licences.", userCanceledErr},
        {CHostSimulator::FailStep("No memory for the previews."), SemaroIconCritical,
         "The plug-in was unable to run its main processing method.\n(No memory for the previews.)" + tail,
         userCanceledErr},
        {CHostSimulator::FailUnknownStep(), SemaroIconCritical,
         "The plug-in was unable to run its main processing method.\n(Unable to display the GUI.)" + tail,
         userCanceledErr},
    };
    for (const Case& c : cases) {
        const CHostDocument before = gradientDocument(5, 5, 3, 8);
        auto host = hostFor(before);
        host->setUiStep(c.step);
        LogWindow log;
        EXPECT_EQ(host->start(), c.result);
        ASSERT_EQ(host->messageBoxes().size(), 1u);
        EXPECT_EQ(host->messageBoxes()[0].icon, c.icon);
        EXPECT_EQ(host->messageBoxes()[0].title, "Norvane Semaro");
        EXPECT_EQ(host->messageBoxes()[0].text, c.text);
        EXPECT_TRUE(log.contains("-> Exception Stack:"));
        EXPECT_TRUE(log.contains("Unable to display the GUI."));
        EXPECT_EQ(host->document().sampleDifference(before), "");
    }
}

TEST(PluginStart, HostFailuresDuringTheExchangeKeepTheHostsCode)
{
    // Calls 1 to 4 fall in the reading half and 5 to 8 in the writing half, so the cases fail at
    // the start of and inside the first, then inside and at the end of the second.
    struct Case { int failAt; std::string stage; };
    // advanceState calls of an RGB Start: 1 + 3 while filling, 3 + 1 while writing back.
    for (const Case& c : {Case{1, "Unable to fill the CARGBPlanePhotoshop from Photoshop data."},
                         Case{3, "Unable to fill the CARGBPlanePhotoshop from Photoshop data."},
                         Case{6, "An error occurred while outputting the result."},
                         Case{8, "An error occurred while outputting the result."}}) {
        SCOPED_TRACE(c.failAt);
        auto host = hostFor(gradientDocument(5, 5, 3, 8));
        host->setUiStep(CHostSimulator::AcceptStep());
        host->failAdvanceState(c.failAt, -108);
        LogWindow log;
        // A code that came from the host is returned as it is and not replaced by userCanceledErr,
        // as the failures of a step are.
        EXPECT_EQ(host->start(), -108);
        ASSERT_EQ(host->messageBoxes().size(), 1u);
        EXPECT_TRUE(log.contains("\t " + std::string("plugin/PluginMain:")));
        EXPECT_TRUE(log.contains(c.stage));
    }
}

TEST(PluginStart, StoredThreadCountLimitsTheSchedulerForTheRun)
{
    const int machine = tbb::info::default_concurrency();
    struct Case { int stored; size_t expected; };
    // Zero and negative settings put no limit in place, so the scheduler keeps the machine's
    // default.
    for (const Case c : {Case{0, static_cast<size_t>(machine)}, Case{-3, static_cast<size_t>(machine)},
                         Case{2, 2}}) {
        auto host = hostFor(gradientDocument(3, 3, 3, 8));
        host->callSelector(filterSelectorParameters);  // the module names the settings store
        // The temporary object writes its change out when it is destroyed at the end of the
        // statement, before Start needs the setting.
        QSettings("Norvane", "Semaro").setValue("NoThreads", c.stored);
        size_t seen = 0;
        host->setUiStep([&](intptr_t hwnd, const SemaroPlaneView&, SemaroPlaneView&, std::string&) {
            EXPECT_EQ(hwnd, CHostSimulator::kHostWindow);
            seen = tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
            return int(SemaroUiAccept);
        });
        LogWindow log;
        ASSERT_EQ(host->start(), 0);
        EXPECT_EQ(seen, c.expected) << "stored " << c.stored;
        EXPECT_TRUE(log.contains("SemaroApplication: default_num_threads: " + std::to_string(machine) +
                                 " noThreads:" + std::to_string(c.stored)));
        // The limit lasts only for the Start call.
        EXPECT_EQ(tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism),
                  static_cast<size_t>(machine));
    }
    // Removes the stored value so that it cannot influence a later run.
    QSettings("Norvane", "Semaro").remove("NoThreads");
}

TEST(PluginStart, LogGoesToTheConfiguredFileWithFullAddresses)
{
    auto host = hostFor(gradientDocument(3, 3, 3, 8));
    host->setUiStep(CHostSimulator::AcceptStep());
    LogWindow log;
    ASSERT_EQ(host->start(), 0);
    const std::string text = log.text();
    // The searched text is 22 characters long, so at + 22 is the first hex digit after 0x, and the
    // address runs from there to the next space.
    const size_t at = text.find("CARGBPlane ctor ptr=0x");
    ASSERT_NE(at, std::string::npos);
    // Addresses print in full: a 64-bit pointer is more than eight hex digits.
    const std::string address = text.substr(at + 22, text.find(' ', at + 22) - at - 22);
    EXPECT_GT(address.size(), 8u) << address;
    EXPECT_TRUE(log.contains("-> DoStart.\n"));
    EXPECT_TRUE(log.contains("<- DoStart.\n"));
}
