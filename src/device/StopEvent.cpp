#include "device/StopEvent.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace tivrel {

namespace {

using Clock = std::chrono::steady_clock;

// Without a descriptor the wait falls back to short naps on the flag.
constexpr auto kFallbackNap = std::chrono::milliseconds(1);

int msLeft(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 1 << 30));
}

} // namespace

StopEvent::StopEvent() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopEvent::~StopEvent() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void StopEvent::set() {
    const std::lock_guard lock(m_mutex);
    if (m_set.exchange(true, std::memory_order_acq_rel))
        return;
    if (m_fd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_fd, &one, sizeof(one));
    }
}

void StopEvent::reset() {
    const std::lock_guard lock(m_mutex);
    if (!m_set.exchange(false, std::memory_order_acq_rel))
        return;
    if (m_fd >= 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(m_fd, &count, sizeof(count));
    }
}

bool StopEvent::wait(DWORD timeoutMs) const {
    const bool infinite = timeoutMs == INFINITE;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!isSet()) {
        if (!infinite && Clock::now() >= deadline)
            return false;
        if (m_fd < 0) {
            std::this_thread::sleep_for(kFallbackNap);
            continue;
        }
        pollfd pfd{m_fd, POLLIN, 0};
        if (::poll(&pfd, 1, infinite ? -1 : msLeft(deadline)) < 0 && errno != EINTR)
            std::this_thread::sleep_for(kFallbackNap);
    }
    return true;
}

} // namespace tivrel
