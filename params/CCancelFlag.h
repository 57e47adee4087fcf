#pragma once

#include <atomic>

// The run's cancel flag: set by the driving thread while rows read it. It
// behaves like a bool and copies by value, so the record keeps its plain
// copy assignment.
class CCancelFlag
{
public:
    CCancelFlag(bool value = false) : mValue(value) {}
    CCancelFlag(const CCancelFlag& other) : mValue(other.load()) {}
    CCancelFlag& operator=(const CCancelFlag& other)
    {
        mValue.store(other.load(), std::memory_order_relaxed);
        return *this;
    }
    CCancelFlag& operator=(bool value)
    {
        mValue.store(value, std::memory_order_relaxed);
        return *this;
    }
    operator bool() const { return load(); }

private:
    bool load() const { return mValue.load(std::memory_order_relaxed); }
    std::atomic<bool> mValue;
};
