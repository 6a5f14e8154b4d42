#pragma once

// A long-lived worker with its own manual-reset stop event. A worker is never
// terminated: StopThreadAndWait sets its stop event, aborts whatever blocking wait
// the worker is in (its abort function, e.g. closing the device it reads), waits a
// fixed time and joins it.

#include "device/StopEvent.h"

using tivrel::StopEvent;
#include "platform/WinTypes.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

enum class ThreadWaitResult {
    NoStopEvent, // nothing was started
    Exited,      // the worker ended within the wait
    TimedOut,    // the worker ended only after the wait: it missed its stop event
    Error,       // the worker asked to stop itself; it is joined by a later stop
};

class WorkerThread {
public:
    using Body = std::function<void(const StopEvent& stop)>;
    using AbortFunction = std::function<void()>;

    static constexpr DWORD kDefaultWaitMs = 1000;

    WorkerThread() = default;
    ~WorkerThread(); // stops a running worker
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Creates a fresh stop event (not set) and starts body on a new thread. Refused
    // while an earlier worker has not been stopped.
    bool Start(Body body, AbortFunction abortBlockedWait = {});
    bool IsStarted() const { return m_stop != nullptr; }
    bool IsFinished() const;

private:
    friend ThreadWaitResult StopThreadAndWait(WorkerThread& worker, DWORD waitMs);

    std::unique_ptr<StopEvent> m_stop;
    std::thread m_thread;
    AbortFunction m_abort;
    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
};

// Sets the stop event, aborts the worker's blocking wait, waits up to waitMs for it
// to end (writing the wait's result as a debug line) and joins it; then the stop
// event is released. A worker still running after the wait is our bug: it is
// reported and joined, never killed.
ThreadWaitResult StopThreadAndWait(WorkerThread& worker, DWORD waitMs);
