#pragma once

// Large copies and fills spread over the task scheduler's workers. A fresh
// buffer of a photo's size is first touched here, so its pages are faulted
// in by many threads instead of one; small buffers go the plain way.

#include <tbb/parallel_for.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace ParallelMemory {

constexpr size_t kChunkBytes = size_t(1) << 20;
constexpr size_t kHugePageBytes = size_t(2) << 20;

// Asks the system to back a fresh buffer of a photo's size with huge pages
// where it does that only on request (Linux's transparent huge pages in
// "madvise" mode): faulting in and releasing a plane then takes a dozen
// pages instead of thousands. Call it before the buffer is first touched;
// it changes nothing the buffer holds, and smaller buffers are left alone.
inline void AdviseHugePages(void* buffer, size_t bytes)
{
    const uintptr_t begin = reinterpret_cast<uintptr_t>(buffer);
    const uintptr_t first = (begin + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    const uintptr_t last = (begin + bytes) / kHugePageBytes * kHugePageBytes;
    if (bytes >= 2 * kHugePageBytes && last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

inline void Copy(void* destination, const void* source, size_t bytes)
{
    if (bytes < 4 * kChunkBytes) {
        std::memcpy(destination, source, bytes);
        return;
    }
    tbb::parallel_for(size_t(0), (bytes + kChunkBytes - 1) / kChunkBytes, [=](size_t chunk) {
        const size_t offset = chunk * kChunkBytes;
        std::memcpy(static_cast<char*>(destination) + offset, static_cast<const char*>(source) + offset,
                    std::min(kChunkBytes, bytes - offset));
    });
}

template <class T> void Fill(T* first, size_t count, T value)
{
    const size_t perChunk = std::max<size_t>(1, kChunkBytes / sizeof(T));
    if (count < 4 * perChunk) {
        std::fill(first, first + count, value);
        return;
    }
    tbb::parallel_for(size_t(0), (count + perChunk - 1) / perChunk, [=](size_t chunk) {
        T* begin = first + chunk * perChunk;
        std::fill(begin, begin + std::min(perChunk, count - chunk * perChunk), value);
    });
}

// A vector allocator that leaves new elements uninitialised, for buffers
// that are filled right after (by Fill, or by a parallel loop); large ones
// get huge pages.
template <class T> class DefaultInitAllocator : public std::allocator<T>
{
public:
    template <class U> struct rebind
    {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <class U> DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
    T* allocate(size_t count)
    {
        T* buffer = std::allocator<T>::allocate(count);
        AdviseHugePages(buffer, count * sizeof(T));
        return buffer;
    }
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

} // namespace ParallelMemory
