/*
 * Checks the record that exceptions leave behind. Constructing one adds an entry with type, file,
 * line and message, and the entry outlives the object until the stack is cleared. Copies add
 * nothing, so the size counts errors and not the copies made on the way to a handler.
 */
#include "LogCapture.h"

#include "Utility/CBadPtrEx.h"
#include "Utility/COutOfMemoryEx.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// The stack is shared by the whole process, so it is cleared before each test for exact counts and
// afterwards so that later tests find it empty.
class ExceptionStack : public ::testing::Test
{
protected:
    void SetUp() override { CGenericEx::clearExceptionStack(); }
    void TearDown() override { CGenericEx::clearExceptionStack(); }
};

TEST_F(ExceptionStack, RecordsFileNameAfterLastBackslashAndTypeName)
{
    COutOfMemoryEx e("no memory", ".\\Utility\\CARGBPlane", 42);
    EXPECT_EQ(e.file(), "CARGBPlane");
    EXPECT_EQ(e.typeName(), "COutOfMemoryEx");
    EXPECT_EQ(CBadPtrEx("x", "a/b/c", 1).file(), "a/b/c");  // forward slashes are kept
    // The temporary CBadPtrEx in the line above is already destroyed but still counts. The root
    // cause is the oldest entry, not the latest.
    ASSERT_EQ(CGenericEx::stackSize(), 2);
    EXPECT_EQ(CGenericEx::rootCause()->message(), "no memory");
}

TEST_F(ExceptionStack, CopiesMadeWhileTravellingAddNoEntry)
{
    try {
        throw CGenericEx("inner", "f", 1);
    } catch (const CGenericEx& e) {
        // Copies, as the runtime makes them while an exception travels.
        CGenericEx copy(e);
        CGenericEx again(copy);
        (void)again;
    }
    EXPECT_EQ(CGenericEx::stackSize(), 1);
}

TEST_F(ExceptionStack, DumpListsNewestFirstAndClearsOnlyWhenAsked)
{
    LogCapture log(1);
    // These objects are never thrown and die at once; construction alone makes the entries.
    CGenericEx("first", "A.cpp", 10);
    CBadPtrEx("second", "B.cpp", 20);

    CGenericEx::dumpExceptionStack(false);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"-> Exception Stack:", "\t B.cpp:20 CBadPtrEx second",
                                                       "\t A.cpp:10 CGenericEx first", "<- End Stack."}));
    EXPECT_EQ(CGenericEx::stackSize(), 2);

    CGenericEx::dumpExceptionStack(true);
    EXPECT_EQ(CGenericEx::stackSize(), 0);
    EXPECT_EQ(CGenericEx::rootCause(), nullptr);
}

TEST_F(ExceptionStack, ConcurrentRaisesAllReachTheStack)
{
    // 8 x 500 makes 4000 entries. An unguarded push could lose some, and a limit on the stack
    // below that number would show as well.
    constexpr int kThreads = 8, kPerThread = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < kPerThread; ++i) {
                try {
                    throw CGenericEx("row failed", "row", i);
                } catch (const CGenericEx&) {
                }
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(CGenericEx::stackSize(), kThreads * kPerThread);
}
