#pragma once

// Large tables of a law built before the rows: every entry is computed on
// its own with the law's very arithmetic, so spreading the entries over the
// task scheduler's workers gives the same table as one loop, in a fraction
// of the time. Small tables go the plain way.

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cstddef>

namespace TableFill {

constexpr size_t kEntriesPerTask = 4096;

// table[i] = value(i) for every i < count.
template <class T, class Value> void Fill(T* table, size_t count, const Value& value)
{
    if (count <= kEntriesPerTask) {
        for (size_t i = 0; i < count; ++i)
            table[i] = value(i);
        return;
    }
    tbb::parallel_for(tbb::blocked_range<size_t>(0, count, kEntriesPerTask),
                      [&](const tbb::blocked_range<size_t>& range) {
                          for (size_t i = range.begin(); i != range.end(); ++i)
                              table[i] = value(i);
                      });
}

} // namespace TableFill
