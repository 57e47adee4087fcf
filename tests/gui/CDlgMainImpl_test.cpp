// The main window offscreen: its two widths, the modes its buttons and menu
// start, what each end of a processing window leads to, batch mode, the
// update link, the style sheet and the stored window state.
#include "gui/CDlgAboutImpl.h"
#include "gui/CDlgMainImpl.h"
#include "gui/CDlgProgramInfosImpl.h"
#include "gui/CHelpBrowser.h"
#include "gui/CScreenPosition.h"
#include "gui/CUpdateNotice.h"
#include "params/CUserParamsPhotoshop.h"
#include "presets/CBatchMode.h"
#include "Utility/CARGBPlane.h"
#include "Utility/CGenericEx.h"

#include "LogCapture.h"
#include "MessageBoxRecorder.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace {

// The keys are written out here instead of being taken from the window, so a case fails if the
// window stores its state under another name.
const QString kPosKey = "2000/GUI/CDlgMainImpl/pos";
const QString kExpandedKey = "2000/GUI/CDlgMainImpl/expanded";

// The main window with the processing window replaced: it records the
// modes started and answers as the case says.
class CMainWindowUnderTest : public CDlgMainImpl
{
public:
    // One plane serves as both plane arguments. Its pixels play no part, as the processing window
    // is replaced.
    explicit CMainWindowUnderTest(CARGBPlane* plane) : CDlgMainImpl(0, plane, plane) {}

    // One entry for each call of runProcessingWindow, in order of the calls.
    std::vector<int> started;
    // What the processing window does: return whether it ended confirmed,
    // or throw.
    std::function<bool(EGUIMode)> processing = [](EGUIMode) { return false; };
    // The answer of canShowWindows(); false plays a session without a display.
    bool display = true;
    bool shownWhileProcessing = false;
    // Starts as true, so a check that the window was disabled fails if no processing window ran at
    // all.
    bool enabledWhileProcessing = true;

protected:
    // Notes the mode and the window's state before it calls processing, so they are on record even
    // when processing throws.
    bool runProcessingWindow(EGUIMode mode) override
    {
        started.push_back(mode);
        shownWhileProcessing = isVisible();
        enabledWhileProcessing = isEnabled();
        return processing(mode);
    }
    bool canShowWindows() const override { return display; }
};

// Each case starts and ends with empty settings and without SEMARO_STYLESHEET, since the window
// takes its width, position, batch switch and style from them. The boxes member collects the
// message boxes shown during the case.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        unsetenv("SEMARO_STYLESHEET");
    }
    void TearDown() override
    {
        QSettings().clear();
        unsetenv("SEMARO_STYLESHEET");
    }

    // Runs the window's modal loop; act runs once the window is up. A
    // window that act left open is cancelled, so that no case hangs.
    static bool runWindow(CMainWindowUnderTest& window, std::function<void()> act)
    {
        // The call is queued first because runMainWindow() blocks: the timer fires once the modal
        // loop runs. With the window as its context, the timer does nothing if the window is
        // destroyed before that.
        QTimer::singleShot(0, &window, [&window, act] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
            act();
            // act may already have ended the window, through a confirmed mode, Escape or close(),
            // so only a window that is still visible is rejected.
            if (window.isVisible())
                window.reject();
        });
        return window.runMainWindow();
    }

    CARGBPlane plane{4, 3, "main window test plane"};
    MessageBoxRecorder boxes;
};

// Finds push buttons at any depth below the window, so one added later is checked too. Buttons of
// other classes, such as tool buttons, are not in the result.
std::vector<QPushButton*> pushButtons(const CDlgMainImpl& window)
{
    const QList<QPushButton*> list = window.findChildren<QPushButton*>();
    return {list.begin(), list.end()};
}

// Crosses both stored starts with both buttons. This includes the button that asks for the width
// the window already has: it must change nothing. click() also works on that button while it is
// hidden, as it only needs an enabled one.
TEST_F(MainWindowTest, ExpandAndCollapseFromEitherStart)
{
    struct Case
    {
        bool startExpanded;
        bool expand; // the button pressed: expand, else collapse
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(std::string(c.startExpanded ? "expanded" : "collapsed") + (c.expand ? ", expand" : ", collapse"));
        // Stored before the window is made, because the constructor already takes its width from
        // it.
        QSettings().setValue(kExpandedKey, c.startExpanded);
        {
            CMainWindowUnderTest window(&plane);
            EXPECT_EQ(window.isExpanded(), c.startExpanded);
            (c.expand ? window.btnExpand : window.btnCollapse)->click();
            EXPECT_EQ(window.isExpanded(), c.expand);
            // isHidden() tells whether the button itself was hidden. isVisible() would be false
            // for both buttons here, as the window has not been shown yet.
            EXPECT_EQ(window.btnExpand->isHidden(), c.expand);
            EXPECT_EQ(window.btnCollapse->isHidden(), !c.expand);

            EXPECT_EQ(window.btnAutomatic->text(), c.expand ? "Automatic" : "");
            EXPECT_EQ(window.btnIndivFilters->text(), c.expand ? "All Filters" : "");
            EXPECT_EQ(window.btnCustomPresets->text(), c.expand ? "Custom" : "");
            EXPECT_EQ(window.btnToggleBatchMode->text(), c.expand ? "Batch Mode is off" : "");
            // 124 unless a caption needs more in this font: none is cut off.
            const int width = c.expand ? window.expandedWidth() : CDlgMainImpl::kCollapsedWidth;
            EXPECT_GE(window.expandedWidth(), CDlgMainImpl::kExpandedWidth);
            const QString alignment = c.expand ? "text-align: left;" : "text-align: center;";
            for (QPushButton* button : pushButtons(window)) {
                // Equal minimum and maximum widths fix the button's width, so no layout can
                // stretch or shrink it.
                EXPECT_EQ(button->minimumWidth(), width) << button->objectName().toStdString();
                EXPECT_EQ(button->maximumWidth(), width);
                EXPECT_EQ(button->styleSheet(), alignment) << button->objectName().toStdString();
                if (c.expand)
                    EXPECT_LE(button->sizeHint().width(), width) << button->objectName().toStdString();
                else
                    EXPECT_EQ(button->text(), "") << button->objectName().toStdString();
            }
            window.show();
            window.close();
        }
        // Read after the block has destroyed the window, when its state must have been written.
        EXPECT_EQ(QSettings().value(kExpandedKey).toBool(), c.expand);
    }
}

TEST_F(MainWindowTest, EveryButtonAndMenuEntryStartsItsMode)
{
    // The window is never shown or run here. The default processing answers false, as a cancel
    // does, so this one window can start mode after mode.
    CMainWindowUnderTest window(&plane);
    // The modes are written as numbers, so the case also notices when a button's mode changes its
    // value.
    const std::vector<std::pair<QPushButton*, int>> buttons = {
        {window.btnAutomatic, 0},       {window.btnAutoContrast, 2},    {window.btnAutoLevels, 3},
        {window.btnAutoColor, 4},       {window.btnAutoSaturation, 5},  {window.btnAdvanced, 12},
        {window.btnCustomPresets, 13},  {window.btnAddIllumination, 19}, {window.btnAdjustments, 33},
    };
    for (const auto& [button, mode] : buttons) {
        // Cleared before each click, so the comparison with a single entry proves that the click
        // started exactly one mode.
        window.started.clear();
        button->click();
        EXPECT_EQ(window.started, std::vector<int>{mode}) << button->objectName().toStdString();
        // Disabled while its processing window runs, enabled again after a cancel.
        EXPECT_FALSE(window.enabledWhileProcessing);
        EXPECT_TRUE(window.isEnabled());
    }

    // Made with a null parent, so the unique_ptr is the menu's owner and deletes it together with
    // its actions.
    std::unique_ptr<QMenu> menu(window.createIndivFilterMenu(nullptr));
    const QList<QAction*> actions = menu->actions();
    // One entry for each action, in menu order: -1 is a separator, any other number is the mode
    // held in the action's data. Index 11, for example, must be mode 25 and index 15 mode 28, the
    // two entries looked at again below.
    const std::vector<int> layout = {17, 18, -1, 20, 21, -1, 22, 23, 24, 32, -1, 25, 26, 27, -1, 28, 29, 30, -1};
    // Stops the case on a different size, as the loop reads the actions by position.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(layout.size()));
    for (size_t i = 0; i < layout.size(); ++i) {
        QAction* action = actions[static_cast<qsizetype>(i)];
        if (layout[i] < 0) {
            EXPECT_TRUE(action->isSeparator()) << i;
            continue;
        }
        ASSERT_FALSE(action->isSeparator()) << i;
        EXPECT_EQ(action->data().toInt(), layout[i]);
        EXPECT_TRUE(action->shortcut().isEmpty());
        EXPECT_FALSE(action->icon().isNull()) << layout[i];
        window.started.clear();
        action->trigger();
        EXPECT_EQ(window.started, std::vector<int>{layout[i]});
    }
    // The name is shown as written: "&" is no mnemonic.
    EXPECT_EQ(actions[11]->text(), "B&&W Spots Removal");
    EXPECT_EQ(actions[11]->iconText(), "B&W Spots Removal");
    // The label must be the mode's own name, so the menu and other places that use
    // getModeAsString() agree.
    EXPECT_EQ(actions[15]->text().toStdString(), CUserParamsPhotoshop::getModeAsString(28));
    EXPECT_EQ(actions[15]->data().toInt(), 28);
}

TEST_F(MainWindowTest, WhatEachEndOfTheProcessingWindowLeadsTo)
{
    struct Case
    {
        const char* name;
        // Takes the place of the processing window: its return value or exception is the end being
        // tested.
        std::function<bool(EGUIMode)> processing;
        bool accepted;
        std::string box; // the warning shown, empty for none
    };
    const std::vector<Case> cases = {
        {"confirmed", [](EGUIMode) { return true; }, true, ""},
        // A rejected window, Escape during a final run, a failed or stopped
        // run, a cancelled preset chooser: the window ended unconfirmed.
        {"not confirmed", [](EGUIMode) { return false; }, false, ""},
        {"failure",
         [](EGUIMode) -> bool { throw CGenericEx("There are no custom presets to load.", "test", 1); }, false,
         "There are no custom presets to load."},
        {"failure with a root cause",
         [](EGUIMode) -> bool {
             // The second failure is thrown while the first is being handled, so both are on the
             // exception stack. The box shows the later message first and the earlier one below it
             // in parentheses, without its "[w]" mark.
             try {
                 throw CGenericEx("[w]The preview has no memory.", "test", 1);
             } catch (...) {
                 throw CGenericEx("The processing window could not start.", "test", 2);
             }
         },
         false, "The processing window could not start.\n(The preview has no memory.)"},
        {"unknown failure", [](EGUIMode) -> bool { throw 42; }, false,
         "The processing window failed for an unknown reason."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.boxes.clear();
        LogCapture log(1);
        CMainWindowUnderTest window(&plane);
        window.processing = c.processing;
        // Noted inside the loop, because by the time runWindow returns the window has been closed
        // in all the cases.
        bool stillOpen = false;
        const bool accepted = runWindow(window, [&] {
            window.btnAutomatic->click();
            stillOpen = window.isVisible() && window.isEnabled();
            // A confirmed run has already closed the window at the click. After the other ends it
            // must still be usable, and Escape then ends it as not accepted.
            if (stillOpen)
                QTest::keyClick(&window, Qt::Key_Escape);
        });
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(stillOpen, !c.accepted);
        EXPECT_EQ(window.started, std::vector<int>{0});
        if (c.box.empty()) {
            EXPECT_TRUE(boxes.boxes.empty());
        } else {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, c.box);
            EXPECT_EQ(boxes.boxes[0].icon, EMsgIcon::Warning);
            // Shown as plain text, so characters such as "<" in a failure's message appear as
            // written.
            EXPECT_FALSE(boxes.boxes[0].richText);
            // The log gets the same text as the box, including the cause in parentheses, and gets
            // it once.
            EXPECT_EQ(log.count("The processing window failed: " + c.box), 1);
            // Reporting a failure must also empty the stack, or its entries would still be there
            // at the next failure.
            EXPECT_EQ(CGenericEx::stackSize(), 0);
        }
    }
}

TEST_F(MainWindowTest, BatchModeRunsWithoutTheWindowAndPassesFailuresOn)
{
    CBatchMode& batch = CBatchMode::instance();
    batch.setBatchModeEnabled(true);
    batch.setLastBatchMode(GUIMode_Temperature);
    for (const bool confirmed : {true, false}) {
        CMainWindowUnderTest window(&plane);
        window.display = false; // batch mode needs none
        window.processing = [confirmed](EGUIMode) { return confirmed; };
        // Called directly instead of through runWindow: a batch run opens no modal loop, so there
        // is nothing to act on. The result of the processing window is passed on as it is.
        EXPECT_EQ(window.runMainWindow(), confirmed);
        // The mode started is GUIMode_Batch and not the recorded Temperature: finding the last
        // mode is left to the processing window.
        EXPECT_EQ(window.started, std::vector<int>{GUIMode_Batch});
        EXPECT_FALSE(window.shownWhileProcessing);
    }
    {
        CMainWindowUnderTest window(&plane);
        window.processing = [](EGUIMode) -> bool { throw CGenericEx("The batch run failed.", "test", 1); };
        // Unlike a failure after a button press, one in batch mode goes to the caller and shows no
        // box.
        EXPECT_THROW(window.runMainWindow(), CGenericEx);
        EXPECT_TRUE(boxes.boxes.empty());
        // Nothing has reported this failure, so its stack entry is removed by hand and cannot
        // reach a later case.
        CGenericEx::clearExceptionStack();
    }

    // Nothing recorded to replay: the window is shown instead, its button on.
    batch.setLastBatchMode(-1);
    LogCapture log(3);
    {
        CMainWindowUnderTest window(&plane);
        bool batchButtonOn = false;
        // Starts as true, so the check below fails if act never ran.
        bool storedWhileOpen = true;
        const bool accepted = runWindow(window, [&] {
            batchButtonOn = window.btnToggleBatchMode->property("BatchModeState").toBool();
            // A mode chosen now runs interactively, not as a batch replay.
            window.btnAdvanced->click();
            // While the window is open the stored switch is off, though its button shows on. That
            // is what makes the mode just chosen run interactively.
            storedWhileOpen = batch.isBatchModeEnabled();
        });
        EXPECT_FALSE(accepted);
        // Only the button's mode is on record: no GUIMode_Batch run was tried before the window
        // opened.
        EXPECT_EQ(window.started, std::vector<int>{GUIMode_Advanced});
        EXPECT_FALSE(storedWhileOpen);
        EXPECT_TRUE(batchButtonOn);
        // The window keeps the user's switch itself, so its caption does not follow the stored
        // value.
        EXPECT_EQ(window.btnToggleBatchMode->text(), "Batch Mode is on");
    }
    // The user's switch is kept.
    EXPECT_TRUE(batch.isBatchModeEnabled());
    EXPECT_TRUE(log.contains("Batch mode is on, but the last mode (-1) cannot be replayed"));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MainWindowTest, ABatchReplayThatWouldAskTheUserIsAnInteractiveStart)
{
    // Custom asks for its preset; the others have nothing to replay.
    CBatchMode& batch = CBatchMode::instance();
    // The enumerators are cast to int because all elements of a braced list in a range-based for
    // must have the same type, and 99 is an int.
    for (const int mode : {int(GUIMode_Custom), int(GUIMode_Batch), 99}) {
        SCOPED_TRACE(mode);
        batch.setBatchModeEnabled(true);
        batch.setLastBatchMode(mode);
        {
            CMainWindowUnderTest window(&plane);
            // Without a display, the fall back to an interactive start shows itself as the display
            // failure. The second block, with a display, sees the window open instead.
            window.display = false;
            // Caught by hand because the message is compared as well, with its "[w]" mark still in
            // front. ADD_FAILURE covers a call that returns normally.
            try {
                window.runMainWindow();
                ADD_FAILURE() << "no failure";
            } catch (const CGenericEx& e) {
                EXPECT_EQ(e.message(), "[w]Semaro needs a display to show its windows.");
            }
            CGenericEx::clearExceptionStack();
            EXPECT_TRUE(window.started.empty());
        }
        {
            CMainWindowUnderTest window(&plane);
            bool shown = false;
            // act leaves the window open, so runWindow rejects it and the result is false.
            EXPECT_FALSE(runWindow(window, [&] { shown = window.isVisible(); }));
            EXPECT_TRUE(shown);
            EXPECT_TRUE(window.started.empty());
        }
        // Neither start may cost the user the batch switch, even though the recorded mode cannot
        // be replayed.
        EXPECT_TRUE(batch.isBatchModeEnabled());
    }
}

TEST_F(MainWindowTest, WithoutADisplayAnInteractiveStartFailsWithAWarning)
{
    CMainWindowUnderTest window(&plane);
    // Batch mode is off in the empty settings, so this is a plain interactive start.
    window.display = false;
    try {
        window.runMainWindow();
        ADD_FAILURE() << "no failure";
    } catch (const CGenericEx& e) {
        EXPECT_EQ(e.message(), "[w]Semaro needs a display to show its windows.");
    }
    CGenericEx::clearExceptionStack();
    // The failure must come before the window is shown, not after.
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.started.empty());
}

TEST_F(MainWindowTest, BatchButtonShowsItsStateAndTheWindowStoresTheLastToggle)
{
    struct Case
    {
        int toggles;
        int boxes;
        bool stored;
    };
    // The box appears when batch mode is switched on, not when it is switched off. Two clicks go
    // on and off again, which gives one box and a stored false.
    for (const Case c : {Case{0, 0, false}, Case{1, 1, true}, Case{2, 1, false}}) {
        SCOPED_TRACE(c.toggles);
        // The case before may have stored the switch as on, and a window starting that way would
        // reverse the meaning of each click.
        QSettings().clear();
        boxes.boxes.clear();
        {
            CMainWindowUnderTest window(&plane);
            for (int i = 0; i < c.toggles; ++i)
                window.btnToggleBatchMode->click();
            // The window starts with batch mode off, so an odd number of clicks leaves it on: 1 is
            // on, 0 and 2 are off.
            const bool on = c.toggles % 2 == 1;
            EXPECT_EQ(window.btnToggleBatchMode->property("BatchModeState").toBool(), on);
            EXPECT_EQ(window.btnToggleBatchMode->text(), on ? "Batch Mode is on" : "Batch Mode is off");
            // Compared as images, since icons have no comparison of their own.
            EXPECT_EQ(window.btnToggleBatchMode->icon().pixmap(24).toImage(),
                      QIcon(on ? ":/Main UI/Batch01_On_24x24.png" : ":/Main UI/Batch01_Off_24x24.png")
                          .pixmap(24)
                          .toImage());
            // Stored only when the window goes.
            EXPECT_FALSE(CBatchMode::instance().isBatchModeEnabled());
        }
        // Read after the block has destroyed the window, which is when the switch is stored.
        EXPECT_EQ(CBatchMode::instance().isBatchModeEnabled(), c.stored);
        ASSERT_EQ(static_cast<int>(boxes.boxes.size()), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(boxes.boxes[0].title, "Batch Mode Enabled");
            EXPECT_TRUE(boxes.boxes[0].richText);
            EXPECT_NE(boxes.boxes[0].text.find("hold <b>SHIFT</b> pressed"), std::string::npos);
        }
    }

    // While on, expanding says so again.
    QSettings().setValue(kExpandedKey, false);
    boxes.boxes.clear();
    CMainWindowUnderTest window(&plane);
    window.btnToggleBatchMode->click();
    // Collapsed, the button has no caption even while batch mode is on.
    EXPECT_EQ(window.btnToggleBatchMode->text(), "");
    window.btnExpand->click();
    // One box comes from switching on and the second from expanding.
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(window.btnToggleBatchMode->text(), "Batch Mode is on");
}

TEST_F(MainWindowTest, ShiftAtStartTurnsBatchModeOff)
{
    CBatchMode::instance().setBatchModeEnabled(true);
    CBatchMode::instance().setLastBatchMode(GUIMode_Automatic);
    // The variable takes the place of a held Shift key. It is needed only while the constructor
    // runs and is removed before the first ASSERT, so a case that ends early does not leave it
    // set.
    setenv("SEMARO_BATCH_OFF", "1", 1);
    CMainWindowUnderTest window(&plane);
    unsetenv("SEMARO_BATCH_OFF");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Batch mode is now off.");
    // Here the stored switch is already off while the window still exists, unlike a toggle of the
    // button, which is stored when the window goes.
    EXPECT_FALSE(window.batchEnabled());
    EXPECT_FALSE(CBatchMode::instance().isBatchModeEnabled());
}

TEST_F(MainWindowTest, UpdateLabelShowsOnlyAVersionToken)
{
    struct Case
    {
        const char* name;
        QVariant stored; // invalid: no key
        QString text;    // empty: hidden
    };
    // A value that does not fit a version token hides the label and never becomes part of its
    // link. The longest token has 32 characters: 32 times "a" is shown, 33 times "a" is not. Empty
    // text and a list count as no token.
    const std::vector<Case> cases = {
        {"absent", QVariant(), ""},
        {"2.1", QStringLiteral("2.1"),
         "<a href=\"https://norvane.example/semaro/update?version=2.1\">Update Available</a>"},
        {"empty", QStringLiteral(""), ""},
        {"markup", QStringLiteral("\"><img src=x>"), ""},
        {"longest", QString(32, 'a'),
         "<a href=\"https://norvane.example/semaro/update?version=" + QString(32, 'a') + "\">Update Available</a>"},
        {"too long", QString(33, 'a'), ""},
        {"a path", QStringLiteral("../x"), ""},
        {"a list", QStringList{"2", "1"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSettings().clear();
        // An invalid value writes nothing, so "absent" tests a missing key and "empty" a key with
        // empty text.
        if (c.stored.isValid())
            QSettings().setValue("UpdateAvailable", c.stored);
        CMainWindowUnderTest window(&plane);
        EXPECT_EQ(window.updateAvailableLabel->isHidden(), c.text.isEmpty());
        if (!c.text.isEmpty()) {
            EXPECT_EQ(window.updateAvailableLabel->text(), c.text);
        }
    }
    // Digits, letters, dots, hyphens and underscores go into the link unchanged.
    EXPECT_EQ(CUpdateNotice::linkFor("2.1-rc_1"), "https://norvane.example/semaro/update?version=2.1-rc_1");
}

TEST_F(MainWindowTest, StyleSheetVariableChoosesTheFixedGradient)
{
    const QString gradient = "color: white;background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 "
                             "#333333, stop: 1.0 #AAAAAA)";
    struct Case
    {
        const char* value; // null: unset
        QString styleSheet;
    };
    // Only whether the variable is set counts: an empty value gives the gradient too, and
    // "anything" is not used as a style sheet.
    for (const Case& c : {Case{nullptr, ""}, Case{"", gradient}, Case{"anything", gradient}}) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        if (c.value)
            setenv("SEMARO_STYLESHEET", c.value, 1);
        else
            unsetenv("SEMARO_STYLESHEET");
        CMainWindowUnderTest window(&plane);
        EXPECT_EQ(window.styleSheet(), c.styleSheet);
    }
}

TEST_F(MainWindowTest, WindowOpensWhereAScreenShowsIt)
{
    // The default position is measured from the primary screen's corner, which need not be at 0,
    // 0.
    const QPoint primary = QGuiApplication::primaryScreen()->geometry().topLeft();
    struct Case
    {
        const char* name;
        QVariant stored;
        QPoint expected;
    };
    const std::vector<Case> cases = {
        {"none", QVariant(), primary + QPoint(200, 200)},
        {"on the screen", QPoint(30, 40), QPoint(30, 40)},
        {"off every screen", QPoint(-5000, -5000), primary + QPoint(200, 200)},
        // Brought onto the screen that shows part of it, its frame whole.
        {"title bar off the right edge", QPoint(QGuiApplication::primaryScreen()->geometry().right() - 10, 40),
         QPoint(-1, 40)},
        {"no point", QStringLiteral("left"), primary + QPoint(200, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSettings().clear();
        if (c.stored.isValid())
            QSettings().setValue(kPosKey, c.stored);
        CMainWindowUnderTest window(&plane);
        // An expected x below zero marks the case whose x depends on the window's width and is
        // worked out here.
        if (c.expected.x() >= 0) {
            EXPECT_EQ(window.pos(), c.expected);
        } else {
            // pos() is the corner of the frame, but width() leaves the frame out, so the margins
            // on both sides are added.
            const QMargins frame = CScreenPosition::kFrameAllowance;
            // right() is the last column inside the rectangle, so the edge lies one further. On an
            // available area 800 wide starting at 0, right() is 799 and the frame must end at 800.
            EXPECT_EQ(window.pos().x() + window.width() + frame.left() + frame.right(),
                      QGuiApplication::primaryScreen()->availableGeometry().right() + 1);
            EXPECT_EQ(window.pos().y(), c.expected.y());
        }
    }

    // Closing through the window system and Escape both keep where it was
    // and how wide.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "close");
        QSettings().clear();
        CMainWindowUnderTest window(&plane);
        // With empty settings the window opens expanded, so collapsing it makes the stored width
        // differ from the default.
        window.btnCollapse->click();
        const bool ended = runWindow(window, [&] {
            window.move(60, 70);
            if (escape) {
                // From the focused button, as a key press reaches the window.
                ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            }
            else
                window.close();
        });
        // Neither way of closing counts as confirmed.
        EXPECT_FALSE(ended);
        EXPECT_EQ(QSettings().value(kPosKey).toPoint(), QPoint(60, 70));
        // Compared as a QVariant because toBool() would also give false for a key that was never
        // written.
        EXPECT_EQ(QSettings().value(kExpandedKey), QVariant(false));
    }
}

TEST_F(MainWindowTest, KeyboardPressesTheFocusedModeAndEscapeCancels)
{
    struct Case
    {
        const char* focus; // object name; null: as the window opens
        Qt::Key key;
        int mode; // -1: none, the window is cancelled
    };
    // Without a named button the key goes to whatever has the focus as the window opens, so Space
    // and Return must both start mode 0.
    for (const Case c : {Case{nullptr, Qt::Key_Space, 0}, Case{nullptr, Qt::Key_Return, 0},
                         Case{"btnAutoLevels", Qt::Key_Return, 3}, Case{"btnAdvanced", Qt::Key_Space, 12},
                         Case{nullptr, Qt::Key_Escape, -1}}) {
        SCOPED_TRACE(std::string(c.focus ? c.focus : "first") + ", key " + std::to_string(c.key));
        CMainWindowUnderTest window(&plane);
        // Each mode started is confirmed, so the window closes itself as accepted. Escape starts
        // none and ends it as rejected.
        window.processing = [](EGUIMode) { return true; };
        QWidget* focusAtOpen = nullptr;
        const bool accepted = runWindow(window, [&] {
            // Until the window is active, the application may have no focus widget to read.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            focusAtOpen = QApplication::focusWidget();
            QWidget* target = c.focus ? window.findChild<QWidget*>(c.focus) : focusAtOpen;
            // A failed ASSERT leaves only this lambda; runWindow then rejects the window and the
            // loop still ends.
            ASSERT_NE(target, nullptr);
            target->setFocus();
            QTest::keyClick(target, c.key);
        });
        EXPECT_EQ(focusAtOpen, window.btnAutomatic);
        EXPECT_EQ(accepted, c.mode >= 0);
        EXPECT_EQ(window.started, c.mode >= 0 ? std::vector<int>{c.mode} : std::vector<int>{});
    }
    CMainWindowUnderTest window(&plane);
    // The two width buttons take no focus, so the Tab key passes over them and Return or Space
    // cannot press them by accident.
    EXPECT_EQ(window.btnCollapse->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(window.btnExpand->focusPolicy(), Qt::NoFocus);
}

// Collapsed, the icons alone must say which mode each button starts.
TEST_F(MainWindowTest, ToolTipsNameTheModeAndWhatOpens)
{
    QSettings().setValue(kExpandedKey, false);
    CMainWindowUnderTest window(&plane);
    const std::vector<std::pair<QPushButton*, QString>> oneClick = {
        {window.btnAutomatic, "Automatic"},     {window.btnAutoLevels, "Auto Levels"},
        {window.btnAutoContrast, "Auto Contrast"}, {window.btnAutoColor, "Auto Color"},
        {window.btnAutoSaturation, "Auto Saturation"},
    };
    QStringList tips;
    for (const auto& [button, mode] : oneClick) {
        EXPECT_TRUE(button->toolTip().startsWith(mode + ": ")) << button->toolTip().toStdString();
        EXPECT_TRUE(button->toolTip().endsWith("in one click.")) << button->toolTip().toStdString();
        tips << button->toolTip();
    }
    // Five tips must remain once duplicates are removed, so no two one-click modes share a text.
    tips.removeDuplicates();
    EXPECT_EQ(tips.size(), 5);
    for (const auto& [button, name] : std::vector<std::pair<QPushButton*, QString>>{
             {window.btnAdjustments, "Adjustments: open a window with the Saturation, Highlights and Dark sliders."},
             {window.btnAddIllumination, "Add Illumination: open a window with the Illumination slider"},
             {window.btnIndivFilters, "All Filters: open the menu of single filters"}})
        EXPECT_TRUE(button->toolTip().startsWith(name)) << button->toolTip().toStdString();
    EXPECT_EQ(window.btnAdvanced->toolTip(),
              "Use this mode to fine tune each filter, and achieve more complex processing.");
}

// The column is as wide as a title bar needs to show "Semaro 2" whole.
TEST_F(MainWindowTest, TheExpandedColumnHoldsTheWholeTitle)
{
    CMainWindowUnderTest window(&plane);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Measured in bold, so the column is also wide enough for a title bar that draws its text
    // bold. kTitleBarRoom is added for what else the bar holds.
    QFont bold = window.font();
    bold.setBold(true);
    EXPECT_GE(window.width(),
              QFontMetrics(bold).horizontalAdvance(window.windowTitle()) + CDlgMainImpl::kTitleBarRoom);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowCloseButtonHint);
    window.close();
}

TEST_F(MainWindowTest, HelpOpensTheWelcomePageOfTheManual)
{
    QString page;
    QWidget* from = nullptr;
    // The opener refers to locals of this case and the fixture does not reset it, so it must be
    // removed here before they go out of scope.
    CHelpBrowser::setPageOpener([&](const QString& p, QWidget* f) {
        page = p;
        from = f;
    });
    CMainWindowUnderTest window(&plane);
    window.btnHelp->click();
    CHelpBrowser::setPageOpener({});
    EXPECT_EQ(page, "welcome.htm");
    EXPECT_EQ(from, &window);
}

TEST_F(MainWindowTest, TitleIconsAndTheWindowPointer)
{
    {
        // The block ends the window's life before the pointer is checked again: gMainWindow must
        // be null by then and not point to a destroyed window.
        CMainWindowUnderTest window(&plane);
        EXPECT_EQ(window.windowTitle(), "Semaro 2");
        EXPECT_EQ(gMainWindow.data(), &window);
        // The base class covers tool buttons as well as push buttons; each needs an icon, as a
        // collapsed window shows no captions.
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
            EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
        // The bevels take the window's colour: the tool buttons look flat.
        const QPalette palette = window.btnCollapse->palette();
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::Light), palette.color(QPalette::Active, QPalette::Window));
        EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Shadow),
                  palette.color(QPalette::Disabled, QPalette::Window));
    }
    EXPECT_TRUE(gMainWindow.isNull());

    CDlgAboutImpl about;
    CDlgProgramInfosImpl infos;
    EXPECT_EQ(about.windowTitle(), "Norvane Semaro 2.00");
    EXPECT_EQ(infos.windowTitle(), "Semaro Program Information");
    // An image that could not be loaded would leave a null pixmap here.
    for (const QLabel* logo : {about.lblLogo, infos.lblLogo})
        EXPECT_FALSE(logo->pixmap().isNull());
    // Our own words: Semaro by Norvane, a filter plug-in, this build; no
    // other product named.
    for (const QString& words : {about.lblTitle->text() + about.lblContributors->text(),
                                 infos.lblHeading->text() + infos.lblContent->text() + infos.label_3->text()}) {
        EXPECT_TRUE(words.contains("Semaro"));
        EXPECT_TRUE(words.contains("Norvane"));
        EXPECT_TRUE(words.contains("2.00"));
        // A "%1" left in the text would mean that a placeholder was never filled in.
        EXPECT_FALSE(words.contains("%1"));
        for (const char* other : {"Adobe", "Photoshop", "Elements"})
            EXPECT_FALSE(words.contains(other, Qt::CaseInsensitive)) << other;
    }
    EXPECT_TRUE(about.lblContributors->text().contains("filter plug-in"));
}

} // namespace
