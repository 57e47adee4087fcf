/*
 * Checks what the logger emits for given levels, depths and prefixes, from several threads and for
 * Qt's own messages. Threshold, depth and the prefix switch are global state: LogCapture sets the
 * threshold and collects the lines, and tests that turn prefixes on turn them off again. A
 * LogLeave has to match each LogEnter, or the following lines are indented wrongly.
 */
#include "LogCapture.h"

#include "Utility/Log.h"
#include "Utility/QtLogBridge.h"

#include <QtGlobal>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(Log, ThresholdDropsHigherLevels)
{
    LogCapture log(4);
    Log(5, "dropped");
    Log(4, "kept");
    EXPECT_EQ(log.lines(), std::vector<std::string>{"kept"});
}

TEST(Log, DroppedLevelCostsNoFormatting)
{
    LogCapture log(4);
    // Formatting this would read through a wild pointer.
    Log(5, "%s", reinterpret_cast<const char*>(0x1));
    EXPECT_TRUE(log.lines().empty());
}

TEST(Log, DepthIndentsWithTabsAndPrefixesComeFirst)
{
    LogCapture log(4);
    LogEnter(4, "outer");
    LogEnter(4, "inner");
    Log(3, "Histo_Step %d", 5);
    SetLogPrefixes(true);
    Log(3, "Histo_Step %d", 5);
    SetLogPrefixes(false);
    LogLeave(4, "inner");
    LogLeave(4, "outer");
    // The entering line is written before the depth grows and the leaving line after it shrinks,
    // so both stand at the same indent with the body one tab deeper.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"-> outer", "\t-> inner", "\t\tHisto_Step 5",
                                                       "Ifo> \t\tHisto_Step 5", "\t<- inner", "<- outer"}));
}

TEST(Log, EnterTextIsTakenLiterallyAndFilteredLinesStillChangeDepth)
{
    LogCapture log(3);
    // The percent signs are in the argument. Formatting the finished text a second time would look
    // for a value for %d that was never passed.
    LogEnter(3, "%s", "100% done %d");
    LogEnter(4, "filtered");
    // The level 4 entry is above the threshold and prints nothing, but still counts. Otherwise its
    // LogLeave would take away the outer level's indent.
    EXPECT_EQ(GetLogDepth(), 2);
    LogLeave(4, "filtered");
    LogLeave(3, "x");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"-> 100% done %d", "<- x"}));
}

TEST(Log, UnmatchedLeaveStaysAtDepthZero)
{
    LogCapture log(4);
    LogLeave(4, "alone");
    Log(4, "after");
    // The depth stops at 0 instead of going to -1, so the next line is not indented and a later
    // LogEnter starts from the right level.
    EXPECT_EQ(GetLogDepth(), 0);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"<- alone", "after"}));
}

TEST(Log, LevelPrefixes)
{
    // The threshold is 9 so that level 7 gets through too.
    LogCapture log(9);
    SetLogPrefixes(true);
    for (int level : {0, 1, 2, 3, 4, 7})
        Log(level, "m");
    SetLogPrefixes(false);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Hgh> m", "Err> m", "Wrn> m", "Ifo> m", "Dbg> m", "Usr> m"}));
}

TEST(Log, LongTextIsCutNotOverrun)
{
    LogCapture log(4);
    Log(4, "%s", std::string(5000, 'x').c_str());
    ASSERT_EQ(log.lines().size(), 1u);
    // 1023 characters and the terminating null fill 1024 bytes.
    EXPECT_EQ(log.lines()[0].size(), 1023u);
}

TEST(Log, ConcurrentLinesNeverInterleave)
{
    LogCapture log(4);
    constexpr int kThreads = 8, kLines = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // Each thread repeats a letter of its own, so a piece of another thread's line would
            // show up in the comparison.
            const std::string body(60, static_cast<char>('a' + t));
            for (int i = 0; i < kLines; ++i)
                Log(4, "%d:%s", t, body.c_str());
        });
    for (auto& t : threads)
        t.join();
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    for (const std::string& l : lines) {
        // With eight threads the number is a single digit, so the first character identifies the
        // writer. The order of lines between threads is left open.
        const int t = l[0] - '0';
        EXPECT_EQ(l, std::to_string(t) + ":" + std::string(60, static_cast<char>('a' + t)));
    }
}

TEST(Log, ToolkitMessagesAreRoutedWithTheirLevels)
{
    LogCapture log(4);
    InstallQtMessageHandler();
    qDebug("a debug line");
    qWarning("a warning");
    // At threshold 1 the warning is dropped and the critical message still passes, which shows
    // that the two have different levels.
    SetLogLevel(1);
    qWarning("filtered warning");
    qCritical("a critical line");
    // A null pointer brings back Qt's default handler, so later tests don't log through the
    // bridge.
    qInstallMessageHandler(nullptr);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Qt: a debug line", "Qt: a warning", "Qt: a critical line"}));
}
