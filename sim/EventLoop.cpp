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
    if (m_running.load())
        return true;
    m_epollFd = epoll_create1(EPOLL_CLOEXEC);
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_epollFd < 0 || m_wakeFd < 0) {
        stop();
        return false;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kWakeToken;
    if (epoll_ctl(m_epollFd, EPOLL_CTL_ADD, m_wakeFd, &ev) != 0) {
        stop();
        return false;
    }
    m_stopRequested = false;
    m_running = true;
    m_thread = std::thread([this] { run(); });
    return true;
}

void EventLoop::stop() {
    if (m_thread.joinable()) {
        m_stopRequested = true;
        wake();
        m_thread.join();
    }
    m_running = false;
    // Work handed over while stopping still runs, so that no caller waits forever.
    runPosted();
    m_watches.clear();
    m_tokenByFd.clear();
    m_timers.clear();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    if (m_epollFd >= 0)
        ::close(m_epollFd);
    m_wakeFd = m_epollFd = -1;
}

bool EventLoop::inLoopThread() const {
    return m_thread.joinable() && std::this_thread::get_id() == m_thread.get_id();
}

bool EventLoop::watch(int fd, std::uint32_t events, FdHandler handler) {
    const std::uint64_t token = m_nextToken++;
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = token;
    if (epoll_ctl(m_epollFd, EPOLL_CTL_ADD, fd, &ev) != 0)
        return false;
    m_watches[token] = Watch{fd, std::move(handler)};
    m_tokenByFd[fd] = token;
    return true;
}

void EventLoop::unwatch(int fd) {
    auto it = m_tokenByFd.find(fd);
    if (it == m_tokenByFd.end())
        return;
    epoll_ctl(m_epollFd, EPOLL_CTL_DEL, fd, nullptr);
    m_watches.erase(it->second);
    m_tokenByFd.erase(it);
}

void EventLoop::after(std::chrono::milliseconds delay, Task task) {
    m_timers.emplace(std::make_pair(Clock::now() + delay, m_nextTimerSeq++), std::move(task));
}

void EventLoop::post(Task task) {
    {
        std::lock_guard lock(m_postedMutex);
        m_posted.push_back(std::move(task));
    }
    wake();
}

void EventLoop::wake() {
    if (m_wakeFd < 0)
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
}

void EventLoop::runPosted() {
    std::deque<Task> tasks;
    {
        std::lock_guard lock(m_postedMutex);
        tasks.swap(m_posted);
    }
    for (auto& task : tasks)
        task();
}

void EventLoop::runDueTimers() {
    const auto now = Clock::now();
    while (!m_timers.empty() && m_timers.begin()->first.first <= now) {
        Task task = std::move(m_timers.begin()->second);
        m_timers.erase(m_timers.begin());
        task();
    }
}

int EventLoop::nextTimeoutMs() const {
    if (m_timers.empty())
        return -1;
    const auto due = m_timers.begin()->first.first;
    const auto now = Clock::now();
    if (due <= now)
        return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
    return static_cast<int>(ms);
}

void EventLoop::run() {
    constexpr int kMaxEvents = 32;
    epoll_event events[kMaxEvents];
    while (!m_stopRequested.load()) {
        const int count = epoll_wait(m_epollFd, events, kMaxEvents, nextTimeoutMs());
        if (count < 0 && errno != EINTR)
            break;
        for (int i = 0; i < count; ++i) {
            const std::uint64_t token = events[i].data.u64;
            if (token == kWakeToken) {
                std::uint64_t value = 0;
                [[maybe_unused]] const auto got = ::read(m_wakeFd, &value, sizeof value);
                continue;
            }
            auto it = m_watches.find(token);
            // A handler earlier in this batch may have dropped this watch.
            if (it == m_watches.end())
                continue;
            FdHandler handler = it->second.handler;
            handler(events[i].events);
        }
        runPosted();
        runDueTimers();
    }
}

} // namespace tivrel::sim
