// One thread that owns every simulated node: it waits on sockets, runs timers
// and runs work handed over by other threads. All simulator state is touched
// only on this thread, so the firmware models need no locks.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

namespace tivrel::sim {

class EventLoop {
public:
    using Clock = std::chrono::steady_clock;
    using FdHandler = std::function<void(std::uint32_t events)>;
    using Task = std::function<void()>;

    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    bool start();
    // Runs what was already posted, then joins the thread. Safe to call twice.
    void stop();
    bool running() const { return m_running.load(); }
    bool inLoopThread() const;

    // Loop thread only.
    bool watch(int fd, std::uint32_t events, FdHandler handler);
    void unwatch(int fd);
    void after(std::chrono::milliseconds delay, Task task);

    // Any thread.
    void post(Task task);

    // Runs `fn` on the loop thread and waits for it; runs it at once when
    // called on the loop thread or when the loop is not running.
    template <class Fn> auto call(Fn fn) -> decltype(fn()) {
        if (inLoopThread() || !running())
            return fn();
        using Result = decltype(fn());
        auto promise = std::make_shared<std::promise<Result>>();
        auto future = promise->get_future();
        post([promise, fn = std::move(fn)]() mutable {
            if constexpr (std::is_void_v<Result>) {
                fn();
                promise->set_value();
            } else {
                promise->set_value(fn());
            }
        });
        return future.get();
    }

private:
    void run();
    void runPosted();
    void runDueTimers();
    int nextTimeoutMs() const;
    void wake();

    int m_epollFd = -1;
    int m_wakeFd = -1;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopRequested{false};

    std::mutex m_postedMutex;
    std::deque<Task> m_posted;

    struct Watch {
        int fd;
        FdHandler handler;
    };
    std::uint64_t m_nextToken = 1;
    std::unordered_map<std::uint64_t, Watch> m_watches;
    std::unordered_map<int, std::uint64_t> m_tokenByFd;

    std::uint64_t m_nextTimerSeq = 0;
    std::map<std::pair<Clock::time_point, std::uint64_t>, Task> m_timers;
};

} // namespace tivrel::sim
