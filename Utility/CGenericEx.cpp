/*
 * Keeps a process-wide linked list of the exceptions built, for logging after a failure. The
 * message constructor pushes a heap copy of itself, and the list owns that copy until
 * clearExceptionStack deletes it. The thrown object is separate, so it may be destroyed while its
 * entry stays. Readers walk the list without a lock, so clearing must not overlap a walk.
 */
#include "Utility/CGenericEx.h"

#include "Utility/Log.h"

#include <atomic>
#include <cstring>

namespace {

// Newest first. Pushes may come from row workers at the same time, so the
// head is swapped in with a compare-and-swap; clearing happens on the
// driving thread only, between runs.
std::atomic<CGenericEx*> gStackHead{nullptr};

std::string fileNameOf(const char* path)
{
    if (!path)
        return std::string();
    const char* slash = std::strrchr(path, '\\');
    return std::string(slash ? slash + 1 : path);
}

void push(CGenericEx* entry)
{
    CGenericEx* head = gStackHead.load(std::memory_order_relaxed);
    do {
        // A failed exchange reloads head with the current top, so the link is set again on each
        // try.
        entry->mNext = head;
    } while (!gStackHead.compare_exchange_weak(head, entry, std::memory_order_release,
                                               std::memory_order_relaxed));
}

} // namespace

CGenericEx::CGenericEx(const char* message, const char* filePath, int line, const char* typeName)
    : mTypeName(typeName ? typeName : "")
    , mMessage(message ? message : "")
    , mFile(fileNameOf(filePath))
    , mLine(line)
{
    push(new CGenericEx(*this));
}

// Does not push: the message constructor makes its list entry through this copy, so pushing here
// would recurse without end.
CGenericEx::CGenericEx(const CGenericEx& other)
    : mNext(nullptr)
    , mTypeName(other.mTypeName)
    , mMessage(other.mMessage)
    , mFile(other.mFile)
    , mLine(other.mLine)
{
}

// mNext is left alone, since overwriting it would cut or redirect the list of an entry already
// linked.
CGenericEx& CGenericEx::operator=(const CGenericEx& other)
{
    mTypeName = other.mTypeName;
    mMessage = other.mMessage;
    mFile = other.mFile;
    mLine = other.mLine;
    return *this;
}

CGenericEx::~CGenericEx() = default;

void CGenericEx::dumpExceptionStack(bool clear)
{
    LogEnter(1, "Exception Stack:");
    for (const CGenericEx* e = gStackHead.load(std::memory_order_acquire); e; e = e->mNext)
        Log(1, " %s:%d %s %s", e->mFile.c_str(), e->mLine, e->mTypeName.c_str(), e->mMessage.c_str());
    if (clear)
        clearExceptionStack();
    LogLeave(1, "End Stack.");
}

void CGenericEx::clearExceptionStack()
{
    // Detaches the whole list in one step; each link is then read before its entry is deleted.
    CGenericEx* e = gStackHead.exchange(nullptr, std::memory_order_acq_rel);
    while (e) {
        CGenericEx* next = e->mNext;
        delete e;
        e = next;
    }
}

// The pointer belongs to the list and dangles after the next clear.
const CGenericEx* CGenericEx::rootCause()
{
    const CGenericEx* e = gStackHead.load(std::memory_order_acquire);
    while (e && e->mNext)
        e = e->mNext;
    return e;
}

int CGenericEx::stackSize()
{
    int n = 0;
    for (const CGenericEx* e = gStackHead.load(std::memory_order_acquire); e; e = e->mNext)
        ++n;
    return n;
}
