#include "EventLoop.h"

#include <cerrno>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tivrel::sim {

namespace {
constexpr std::uint64_t kWakeToken = 0;
}

EventLoop::EventLoop() = default;

EventLoop::~EventLoop() {
    stop();
}

bool EventLoop::start() {
    if (running_.load())
        return true;
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (epollFd_ < 0 || wakeFd_ < 0) {
        stop();
        return false;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kWakeToken;
    if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev) != 0) {
        stop();
        return false;
    }
    stopRequested_ = false;
    running_ = true;
    thread_ = std::thread([this] { run(); });
    return true;
}

void EventLoop::stop() {
    if (thread_.joinable()) {
        stopRequested_ = true;
        wake();
        thread_.join();
    }
    running_ = false;
    // Work handed over while stopping still runs, so that no caller waits forever.
    runPosted();
    watches_.clear();
    tokenByFd_.clear();
    timers_.clear();
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
    if (epollFd_ >= 0)
        ::close(epollFd_);
    wakeFd_ = epollFd_ = -1;
}

bool EventLoop::inLoopThread() const {
    return thread_.joinable() && std::this_thread::get_id() == thread_.get_id();
}

bool EventLoop::watch(int fd, std::uint32_t events, FdHandler handler) {
    const std::uint64_t token = nextToken_++;
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = token;
    if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev) != 0)
        return false;
    watches_[token] = Watch{fd, std::move(handler)};
    tokenByFd_[fd] = token;
    return true;
}

void EventLoop::unwatch(int fd) {
    auto it = tokenByFd_.find(fd);
    if (it == tokenByFd_.end())
        return;
    epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
    watches_.erase(it->second);
    tokenByFd_.erase(it);
}

void EventLoop::after(std::chrono::milliseconds delay, Task task) {
    timers_.emplace(std::make_pair(Clock::now() + delay, nextTimerSeq_++), std::move(task));
}

void EventLoop::post(Task task) {
    {
        std::lock_guard lock(postedMutex_);
        posted_.push_back(std::move(task));
    }
    wake();
}

void EventLoop::wake() {
    if (wakeFd_ < 0)
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
}

void EventLoop::runPosted() {
    std::deque<Task> tasks;
    {
        std::lock_guard lock(postedMutex_);
        tasks.swap(posted_);
    }
    for (auto& task : tasks)
        task();
}

void EventLoop::runDueTimers() {
    const auto now = Clock::now();
    while (!timers_.empty() && timers_.begin()->first.first <= now) {
        Task task = std::move(timers_.begin()->second);
        timers_.erase(timers_.begin());
        task();
    }
}

int EventLoop::nextTimeoutMs() const {
    if (timers_.empty())
        return -1;
    const auto due = timers_.begin()->first.first;
    const auto now = Clock::now();
    if (due <= now)
        return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
    return static_cast<int>(ms);
}

void EventLoop::run() {
    constexpr int kMaxEvents = 32;
    epoll_event events[kMaxEvents];
    while (!stopRequested_.load()) {
        const int count = epoll_wait(epollFd_, events, kMaxEvents, nextTimeoutMs());
        if (count < 0 && errno != EINTR)
            break;
        for (int i = 0; i < count; ++i) {
            const std::uint64_t token = events[i].data.u64;
            if (token == kWakeToken) {
                std::uint64_t value = 0;
                [[maybe_unused]] const auto got = ::read(wakeFd_, &value, sizeof value);
                continue;
            }
            auto it = watches_.find(token);
            // A handler earlier in this batch may have dropped this watch.
            if (it == watches_.end())
                continue;
            FdHandler handler = it->second.handler;
            handler(events[i].events);
        }
        runPosted();
        runDueTimers();
    }
}

} // namespace tivrel::sim
