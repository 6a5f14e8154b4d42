#pragma once

// A manual-reset event for worker threads: they wait on it instead of sleeping,
// so setting it ends every wait at once. Its descriptor can join a poll() set.

#include "platform/WinTypes.h"

#include <atomic>
#include <mutex>

namespace tivrel {

class StopEvent {
public:
    StopEvent();
    ~StopEvent();
    StopEvent(const StopEvent&) = delete;
    StopEvent& operator=(const StopEvent&) = delete;

    void set();
    void reset();
    bool isSet() const { return m_set.load(std::memory_order_acquire); }

    // Waits up to timeoutMs (INFINITE allowed); true when the event is set.
    bool wait(DWORD timeoutMs) const;

    // Readable while the event is set; -1 when no descriptor could be made.
    int fd() const { return m_fd; }

private:
    mutable std::mutex m_mutex; // keeps the flag and the descriptor in step
    std::atomic<bool> m_set{false};
    int m_fd = -1;
};

} // namespace tivrel
