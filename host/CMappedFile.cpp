#include "host/CMappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>

namespace {

// The live mappings the handler may mend. A reader that finds none free
// reads its file instead.
constexpr int kSlots = 64;

struct SSlot
{
    bool used = false;
    uintptr_t begin = 0;
    size_t size = 0;
    bool cut = false;
};

SSlot gSlots[kSlots];
// Guards the slots, for the handler too: it runs on the thread that read a
// lost page, which never holds the lock while it reads.
std::atomic_flag gLock = ATOMIC_FLAG_INIT;
struct sigaction gPrevious;
uintptr_t gPageSize = 4096;

class CSlotsLock
{
public:
    CSlotsLock()
    {
        while (gLock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~CSlotsLock() { gLock.clear(std::memory_order_release); }
};

// Zeros in place of the pages from the one that holds address to the end of
// its mapping; false when no live mapping holds it.
bool ReplaceLostPages(uintptr_t address)
{
    CSlotsLock lock;
    for (SSlot& slot : gSlots) {
        if (!slot.used || slot.size == 0 || address < slot.begin || address - slot.begin >= slot.size)
            continue;
        const uintptr_t page = address & ~(gPageSize - 1);
        // The system call itself: the C library's wrapper may be a
        // sanitizer's, which is not made for a signal handler.
        const long mapped = syscall(SYS_mmap, page, slot.begin + slot.size - page, PROT_READ,
                                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (mapped == -1)
            return false;
        slot.cut = true;
        return true;
    }
    return false;
}

void OnBusError(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    const bool mended = ReplaceLostPages(reinterpret_cast<uintptr_t>(info->si_addr));
    errno = savedErrno;
    if (mended)
        return; // the read is made again, and finds zeros
    // Not a page of ours: what SIGBUS did before.
    if (gPrevious.sa_flags & SA_SIGINFO) {
        if (gPrevious.sa_sigaction)
            gPrevious.sa_sigaction(signal, info, context);
        return;
    }
    if (gPrevious.sa_handler != SIG_DFL && gPrevious.sa_handler != SIG_IGN) {
        gPrevious.sa_handler(signal);
        return;
    }
    // A fault comes again on return and then ends the process as before;
    // a signal sent by kill is sent again.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    if (info->si_code <= 0)
        raise(signal);
    errno = savedErrno;
}

void InstallHandler()
{
    gPageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    struct sigaction action = {};
    action.sa_sigaction = &OnBusError;
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &gPrevious);
}

int TakeSlot()
{
    CSlotsLock lock;
    for (int i = 0; i < kSlots; ++i)
        if (!gSlots[i].used) {
            gSlots[i] = SSlot();
            gSlots[i].used = true;
            return i;
        }
    return -1;
}

void FreeSlot(int slot)
{
    CSlotsLock lock;
    gSlots[slot] = SSlot();
}

} // namespace

CMappedFile::~CMappedFile()
{
    release();
}

bool CMappedFile::map(int fd, size_t size)
{
    release();
    static std::once_flag installed;
    std::call_once(installed, &InstallHandler);
    mSlot = TakeSlot();
    if (mSlot < 0)
        return false;
    mFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    void* base = mFd < 0 ? MAP_FAILED : mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (base == MAP_FAILED) {
        release();
        return false;
    }
    {
        CSlotsLock lock;
        gSlots[mSlot].begin = reinterpret_cast<uintptr_t>(base);
        gSlots[mSlot].size = size;
    }
    mBase = base;
    mSize = size;
    return true;
}

void CMappedFile::release()
{
    if (mSlot >= 0)
        FreeSlot(mSlot);
    if (mBase)
        munmap(mBase, mSize);
    if (mFd >= 0)
        close(mFd);
    mSlot = -1;
    mBase = nullptr;
    mSize = 0;
    mFd = -1;
}

bool CMappedFile::wasCut() const
{
    if (!mBase)
        return false;
    {
        CSlotsLock lock;
        if (gSlots[mSlot].cut)
            return true;
    }
    struct stat info;
    return fstat(mFd, &info) == 0 && uint64_t(info.st_size) < mSize;
}
