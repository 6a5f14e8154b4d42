#include "device/SyncReply.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace tivrel {

namespace {
// Without descriptors the wait falls back to short naps.
constexpr auto kFallbackNap = std::chrono::milliseconds(1);
} // namespace

SyncReply::SyncReply() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

SyncReply::~SyncReply() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void SyncReply::complete(LRESULT result) {
    const std::lock_guard lock(m_mutex);
    if (m_result)
        return;
    m_result = result;
    if (m_fd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_fd, &one, sizeof(one));
    }
}

std::optional<LRESULT> SyncReply::wait(const StopEvent& stop) {
    for (;;) {
        {
            const std::lock_guard lock(m_mutex);
            if (m_result)
                return m_result;
            if (stop.isSet()) {
                m_abandoned.store(true, std::memory_order_release);
                return std::nullopt;
            }
        }
        if (m_fd < 0 || stop.fd() < 0) {
            std::this_thread::sleep_for(kFallbackNap);
            continue;
        }
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {stop.fd(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            std::this_thread::sleep_for(kFallbackNap);
    }
}

} // namespace tivrel
