#pragma once

// The one thread of a page that talks to its device. The user-interface thread
// only posts operations; they run here in posting order, so a slow or silent
// device never holds up the window. Results go back through the page's poster.
// A newer operation with the same key replaces one still waiting: a slider drag
// sends its last value, not every step.

#include "device/StopEvent.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class DeviceWorker {
public:
    using Operation = std::function<void(const tivrel::StopEvent& stop)>;
    // Wakes an exchange blocked on the device (closing or aborting its channel).
    using AbortFunction = std::function<void()>;

    explicit DeviceWorker(AbortFunction abortBlockedExchange = {},
                          const char* threadName = "tivrel-device");
    ~DeviceWorker(); // Stop()
    DeviceWorker(const DeviceWorker&) = delete;
    DeviceWorker& operator=(const DeviceWorker&) = delete;

    // Queues an operation; false once the worker is stopped. An operation with a
    // non-empty key takes the place of a waiting one with the same key. With settleMs
    // it starts no sooner than that after its latest replacement: a drag's steps,
    // coming faster than the device takes them, end in one write.
    bool Post(Operation operation, std::string key = {}, int settleMs = 0);
    // Drops every operation that has not started (a path switch, an unplug).
    void CancelWaiting();
    // Cancels what waits, ends the running exchange and joins the thread; never
    // terminates it. Posting afterwards is refused.
    void Stop();

    std::size_t WaitingCount() const;
    // True when nothing waits and nothing runs.
    bool Idle() const;
    // Waits until Idle() or the time is up; for tests and orderly shutdown.
    bool WaitIdle(int timeoutMs) const;

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        std::string key;
        Operation operation;
        Clock::time_point due;
    };
    void Run();

    AbortFunction m_abort;
    tivrel::StopEvent m_stop;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::deque<Entry> m_waiting;
    bool m_running = false;
    bool m_stopped = false;
    std::thread m_thread;
};
