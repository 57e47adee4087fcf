#include "host/CMemoryBudget.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr uint64_t kUnlimited = UINT64_MAX;

// One number from a control group file; kUnlimited for "max" or a missing file.
uint64_t ReadLimitFile(const std::string& path)
{
    std::ifstream in(path);
    std::string text;
    if (!(in >> text) || text == "max")
        return kUnlimited;
    try {
        return std::stoull(text);
    } catch (...) {
        return kUnlimited;
    }
}

uint64_t Remaining(uint64_t limit, uint64_t used)
{
    return used >= limit ? 0 : limit - used;
}

// The pages of the process's address space and of its data, from the kernel.
void ProcessSizes(uint64_t& addressSpace, uint64_t& data)
{
    addressSpace = data = 0;
    std::ifstream in("/proc/self/statm");
    uint64_t size = 0, resident = 0, shared = 0, text = 0, lib = 0, dataPages = 0;
    if (in >> size >> resident >> shared >> text >> lib >> dataPages) {
        const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
        addressSpace = size * page;
        data = dataPages * page;
    }
}

// The page cache of a group's files, which the kernel takes back before it
// refuses memory; a group's usage counts it, and after much reading or
// writing the usage of a limited group sits at its limit.
uint64_t ReclaimableFileCache(const std::string& statFile, const std::string& activeKey,
                              const std::string& inactiveKey)
{
    std::ifstream in(statFile);
    std::string key;
    uint64_t value = 0, cache = 0;
    while (in >> key >> value)
        if (key == activeKey || key == inactiveKey)
            cache += value;
    return cache;
}

// What a group with a limit leaves: the limit less the group's usage
// without its reclaimable cache.
uint64_t GroupRemaining(uint64_t limit, const std::string& usageFile, const std::string& statFile,
                        const std::string& activeKey, const std::string& inactiveKey)
{
    const uint64_t usage = ReadLimitFile(usageFile);
    if (usage == kUnlimited)
        return limit;
    return Remaining(limit, usage - std::min(usage, ReclaimableFileCache(statFile, activeKey, inactiveKey)));
}

} // namespace

uint64_t CMemoryBudget::Available()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    uint64_t available = pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : kUnlimited;

    uint64_t addressSpace = 0, data = 0;
    ProcessSizes(addressSpace, data);
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        available = std::min(available, Remaining(limit.rlim_cur, addressSpace));
    if (getrlimit(RLIMIT_DATA, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        available = std::min(available, Remaining(limit.rlim_cur, data));
    return std::min(available, ControlGroupRemaining("/proc/self/cgroup", "/sys/fs/cgroup"));
}

uint64_t CMemoryBudget::ControlGroupRemaining(const std::string& membership, const std::string& root)
{
    uint64_t remaining = kUnlimited;
    std::ifstream in(membership);
    std::string line;
    while (std::getline(in, line)) {
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        if (controllers.empty()) {
            // Version 2: every group up to the root of the hierarchy.
            for (;;) {
                const std::string folder = root + (path == "/" ? std::string() : path);
                const uint64_t limit = ReadLimitFile(folder + "/memory.max");
                if (limit != kUnlimited)
                    remaining = std::min(remaining, GroupRemaining(limit, folder + "/memory.current",
                                                                   folder + "/memory.stat", "active_file",
                                                                   "inactive_file"));
                if (path.empty() || path == "/")
                    break;
                const size_t slash = path.find_last_of('/');
                path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
            }
        } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
            // Version 1: the memory controller's own hierarchy, whose usage
            // and statistics already include the groups below.
            std::string folder = root + "/memory" + (path == "/" ? std::string() : path);
            // In a container the hierarchy is often mounted at the group
            // itself, so that the named folder does not exist below it.
            if (access(folder.c_str(), F_OK) != 0)
                folder = root + "/memory";
            const uint64_t limit = ReadLimitFile(folder + "/memory.limit_in_bytes");
            // "No limit" is a huge number here.
            if (limit != kUnlimited && limit < (uint64_t(1) << 60))
                remaining = std::min(remaining, GroupRemaining(limit, folder + "/memory.usage_in_bytes",
                                                               folder + "/memory.stat", "total_active_file",
                                                               "total_inactive_file"));
        }
    }
    return remaining;
}

void CMemoryBudget::FitAllocatorToLimits()
{
    struct rlimit space, data;
    const bool limited = (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) ||
                         (getrlimit(RLIMIT_DATA, &data) == 0 && data.rlim_cur != RLIM_INFINITY);
    if (limited)
        mallopt(M_ARENA_MAX, 1);
}

std::string CMemoryBudget::Format(uint64_t bytes)
{
    char text[32];
    if (bytes >= 1000000000ull)
        std::snprintf(text, sizeof text, "%.1f GB", double(bytes) / 1e9);
    else
        std::snprintf(text, sizeof text, "%llu MB", static_cast<unsigned long long>((bytes + 999999) / 1000000));
    return text;
}
