#include "mouse/WorkerThread.h"

#include "platform/DebugLog.h"

#include <chrono>

WorkerThread::~WorkerThread() {
    StopThreadAndWait(*this, kDefaultWaitMs);
}

bool WorkerThread::Start(Body body, AbortFunction abortBlockedWait) {
    if (stop_ || !body)
        return false;
    stop_ = std::make_unique<StopEvent>();
    abort_ = std::move(abortBlockedWait);
    {
        const std::lock_guard lock(mutex_);
        finished_ = false;
    }
    // The event is created unset here, not reset by the worker, so a stop that comes
    // before the worker runs is never lost.
    thread_ = std::thread([this, run = std::move(body), stop = stop_.get()] {
        run(*stop);
        {
            const std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
    });
    return true;
}

bool WorkerThread::IsFinished() const {
    const std::lock_guard lock(mutex_);
    return finished_;
}

ThreadWaitResult StopThreadAndWait(WorkerThread& worker, DWORD waitMs) {
    if (!worker.stop_)
        return ThreadWaitResult::NoStopEvent;
    worker.stop_->set();
    if (worker.abort_)
        worker.abort_();
    auto result = ThreadWaitResult::Exited;
    if (worker.thread_.joinable()) {
        if (worker.thread_.get_id() == std::this_thread::get_id()) {
            TIVREL_DEBUG(QStringLiteral("线程退出：：错误\n"));
            TIVREL_DEBUG(QStringLiteral("worker asked to stop itself (caller bug); it is "
                                        "joined by the next stop from another thread"));
            return ThreadWaitResult::Error;
        } else {
            std::unique_lock lock(worker.mutex_);
            const bool ended = worker.done_.wait_for(lock, std::chrono::milliseconds(waitMs),
                                                     [&worker] { return worker.finished_; });
            lock.unlock();
            if (ended) {
                TIVREL_DEBUG(QStringLiteral("线程退出：：对象处于激发状态\n"));
            } else {
                TIVREL_DEBUG(QStringLiteral("线程退出：：对象处于非激发状态，超时\n"));
                TIVREL_DEBUG(QStringLiteral("worker still running after its stop event and "
                                            "aborted wait (our bug); waiting for it to end"));
                result = ThreadWaitResult::TimedOut;
            }
            worker.thread_.join();
        }
    }
    worker.stop_.reset();
    worker.abort_ = nullptr;
    return result;
}
