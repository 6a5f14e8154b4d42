#include "pages/WorkerThread.h"

#include "platform/DebugLog.h"

#include <chrono>

WorkerThread::~WorkerThread() {
    StopThreadAndWait(*this, kDefaultWaitMs);
}

bool WorkerThread::Start(Body body, AbortFunction abortBlockedWait) {
    if (m_stop || !body)
        return false;
    m_stop = std::make_unique<StopEvent>();
    m_abort = std::move(abortBlockedWait);
    {
        const std::lock_guard lock(m_mutex);
        m_finished = false;
    }
    // The event is created unset here, not reset by the worker, so a stop that comes
    // before the worker runs is never lost.
    m_thread = std::thread([this, run = std::move(body), stop = m_stop.get()] {
        run(*stop);
        {
            const std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
    });
    return true;
}

bool WorkerThread::IsFinished() const {
    const std::lock_guard lock(m_mutex);
    return m_finished;
}

ThreadWaitResult StopThreadAndWait(WorkerThread& worker, DWORD waitMs) {
    if (!worker.m_stop)
        return ThreadWaitResult::NoStopEvent;
    worker.m_stop->set();
    if (worker.m_abort)
        worker.m_abort();
    auto result = ThreadWaitResult::Exited;
    if (worker.m_thread.joinable()) {
        if (worker.m_thread.get_id() == std::this_thread::get_id()) {
            TIVREL_DEBUG(QStringLiteral("线程退出：：错误\n"));
            TIVREL_DEBUG(QStringLiteral("worker asked to stop itself (caller bug); it is "
                                        "joined by the next stop from another thread"));
            return ThreadWaitResult::Error;
        } else {
            std::unique_lock lock(worker.m_mutex);
            const bool ended = worker.m_done.wait_for(lock, std::chrono::milliseconds(waitMs),
                                                      [&worker] { return worker.m_finished; });
            lock.unlock();
            if (ended) {
                TIVREL_DEBUG(QStringLiteral("线程退出：：对象处于激发状态\n"));
            } else {
                TIVREL_DEBUG(QStringLiteral("线程退出：：对象处于非激发状态，超时\n"));
                TIVREL_DEBUG(QStringLiteral("worker still running after its stop event and "
                                            "aborted wait (our bug); waiting for it to end"));
                result = ThreadWaitResult::TimedOut;
            }
            worker.m_thread.join();
        }
    }
    worker.m_stop.reset();
    worker.m_abort = nullptr;
    return result;
}
