#include "HidrawNode.h"

#include "UnixSocket.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tivrel::sim {

namespace {
// Larger than any report; a longer message is cut and ignored by the firmware.
constexpr std::size_t kMaxReport = 4096;
} // namespace

HidrawNode::HidrawNode(EventLoop& loop, std::string socketPath, ReportHandler onReport)
    : m_loop(loop), m_path(std::move(socketPath)), m_onReport(std::move(onReport)) {}

HidrawNode::~HidrawNode() {
    close();
}

bool HidrawNode::open(std::string* error) {
    m_listenFd = listenUnixSocket(m_path, SOCK_SEQPACKET, error);
    if (m_listenFd < 0)
        return false;
    if (!m_loop.watch(m_listenFd, EPOLLIN, [this](std::uint32_t) { acceptClients(); })) {
        if (error)
            *error = "cannot watch " + m_path;
        close();
        return false;
    }
    return true;
}

void HidrawNode::close() {
    if (m_listenFd >= 0) {
        m_loop.unwatch(m_listenFd);
        ::close(m_listenFd);
        m_listenFd = -1;
        ::unlink(m_path.c_str());
    }
    for (int fd : m_clients) {
        m_loop.unwatch(fd);
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
    m_clients.clear();
}

void HidrawNode::broadcast(std::span<const std::uint8_t> report) {
    for (int fd : m_clients) {
        // A client that does not read loses reports, as a full hidraw queue does.
        [[maybe_unused]] const auto sent =
            ::send(fd, report.data(), report.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }
}

void HidrawNode::acceptClients() {
    for (;;) {
        const int fd = acceptUnixClient(m_listenFd);
        if (fd < 0)
            return;
        if (!m_loop.watch(fd, EPOLLIN | EPOLLRDHUP,
                          [this, fd](std::uint32_t events) { readClient(fd, events); })) {
            ::close(fd);
            continue;
        }
        m_clients.push_back(fd);
    }
}

void HidrawNode::readClient(int fd, std::uint32_t events) {
    std::array<std::uint8_t, kMaxReport> buffer{};
    for (;;) {
        const auto got = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (got > 0) {
            m_onReport(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(got)));
            // The report may have led to this node being closed.
            if (std::find(m_clients.begin(), m_clients.end(), fd) == m_clients.end())
                return;
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            !(events & (EPOLLHUP | EPOLLERR)))
            return;
        if (got < 0 && errno == EINTR)
            continue;
        dropClient(fd);
        return;
    }
}

void HidrawNode::dropClient(int fd) {
    m_loop.unwatch(fd);
    ::close(fd);
    m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), fd), m_clients.end());
}

} // namespace tivrel::sim
