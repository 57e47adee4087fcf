/*
 * Lays out a small control group tree in a temporary directory, asks
 * CMemoryBudget::ControlGroupRemaining how many bytes the group may still take, and compares that
 * with the figure each case expects. One parameterised body serves both layouts: the membership
 * text says which group the process is in, and the files play the mounted hierarchy below a root
 * the test passes in. Nothing is read from the machine's own groups, so the figures hold on any
 * host.
 */
#include "host/CMemoryBudget.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Decimal, to match the limits written out in the cases: 20000 * MB is 20000000000, not a power of
// two.
constexpr uint64_t MB = 1000000;

struct SFile
{
    // Starts with a slash, since it is appended to the root as it stands.
    const char* path;
    std::string text;
};

struct SCase
{
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    std::string membership;
    std::vector<SFile> files;
    // Expected bytes; UINT64_MAX stands for no limit.
    uint64_t remaining;
};

// The anon and shmem lines are bait: with 12000 and 8000 MB of file cache the answer must be
// exactly 20000 MB, with neither their 5 nor 7 MB added.
std::string Stat(uint64_t active, uint64_t inactive, const char* prefix = "")
{
    return std::string("anon 5000000\n") + prefix + "active_file " + std::to_string(active) + "\n" + prefix +
           "inactive_file " + std::to_string(inactive) + "\n" + prefix + "shmem 7000000\n";
}

class CMemoryBudgetTest : public ::testing::TestWithParam<SCase>
{
};

// A group whose usage is mostly the page cache of files read and written
// still has that memory to give; anonymous memory and shared memory do not
// come back.
TEST_P(CMemoryBudgetTest, ControlGroupLimitLessWhatCannotBeTakenBack)
{
    const SCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.filePath("cgroup").toStdString();
    const std::string membership = dir.filePath("membership").toStdString();
    for (const SFile& f : c.files) {
        const QString path = QString::fromStdString(root + f.path);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.text.data(), qint64(f.text.size()));
    }
    // Closed by hand because the call below reads the file while this QFile still exists;
    // unflushed text would be missing.
    QFile out(QString::fromStdString(membership));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(c.membership.data(), qint64(c.membership.size()));
    out.close();
    EXPECT_EQ(CMemoryBudget::ControlGroupRemaining(membership, root), c.remaining);
}

// VersionTwoTightestLevel: the parent leaves 3000 - (2500 - 500) = 1000 MB, the job 8000 - 100 =
// 7900, and the smaller counts.
INSTANTIATE_TEST_SUITE_P(
    Hierarchies, CMemoryBudgetTest,
    ::testing::Values(
        SCase{"NoLimit", "0::/ci/job\n", {{"/ci/job/memory.max", "max\n"}, {"/ci/job/memory.current", "1000\n"}},
              UINT64_MAX},
        // 24 GB limit, at its limit after a build: 20 GB of it file cache.
        SCase{"VersionTwoCacheComesBack",
              "0::/ci/job\n",
              {{"/ci/job/memory.max", "24000000000\n"},
               {"/ci/job/memory.current", "24000000000\n"},
               {"/ci/job/memory.stat", Stat(12000 * MB, 8000 * MB)}},
              20000 * MB},
        // The parent's limit is the tighter one.
        SCase{"VersionTwoTightestLevel",
              "0::/ci/job\n",
              {{"/ci/memory.max", "3000000000\n"},
               {"/ci/memory.current", "2500000000\n"},
               {"/ci/memory.stat", Stat(0, 500 * MB)},
               {"/ci/job/memory.max", "8000000000\n"},
               {"/ci/job/memory.current", "100000000\n"}},
              1000 * MB},
        SCase{"VersionTwoWithoutStatistics",
              "0::/job\n",
              {{"/job/memory.max", "1000000000\n"}, {"/job/memory.current", "400000000\n"}},
              600 * MB},
        SCase{"VersionOneCacheComesBack",
              "4:memory:/job\n1:cpu:/\n",
              {{"/memory/job/memory.limit_in_bytes", "2000000000\n"},
               {"/memory/job/memory.usage_in_bytes", "2000000000\n"},
               {"/memory/job/memory.stat", Stat(10 * MB, 20 * MB) + Stat(300 * MB, 700 * MB, "total_")}},
              1000 * MB},
        SCase{"VersionOneNoLimitIsAHugeNumber",
              "4:cpu,memory:/\n",
              {{"/memory/memory.limit_in_bytes", "9223372036854771712\n"},
               {"/memory/memory.usage_in_bytes", "1000\n"}},
              UINT64_MAX},
        // Mounted at the group itself, as in a container.
        SCase{"VersionOneMountedAtTheGroup",
              "4:memory:/sandbox/job\n",
              {{"/memory/memory.limit_in_bytes", "2000000000\n"},
               {"/memory/memory.usage_in_bytes", "1500000000\n"},
               {"/memory/memory.stat", Stat(100 * MB, 400 * MB, "total_")}},
              1000 * MB},
        SCase{"NothingMounted", "4:memory:/elsewhere\n0::/elsewhere\n", {}, UINT64_MAX}),
    [](const ::testing::TestParamInfo<SCase>& info) { return std::string(info.param.name); });

} // namespace
