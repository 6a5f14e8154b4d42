#pragma once

// A manual-reset event that a worker thread waits on: once set it stays set until
// reset, and every waiter wakes at once.

#include <chrono>
#include <condition_variable>
#include <mutex>

class StopEvent {
public:
    void Set();
    void Reset();
    bool IsSet() const;
    // True when the event is (or becomes) set within timeout.
    bool WaitFor(std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool set_ = false;
};
