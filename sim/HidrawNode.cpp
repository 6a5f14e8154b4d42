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
    : loop_(loop), path_(std::move(socketPath)), onReport_(std::move(onReport)) {}

HidrawNode::~HidrawNode() {
    close();
}

bool HidrawNode::open(std::string* error) {
    listenFd_ = listenUnixSocket(path_, SOCK_SEQPACKET, error);
    if (listenFd_ < 0)
        return false;
    if (!loop_.watch(listenFd_, EPOLLIN, [this](std::uint32_t) { acceptClients(); })) {
        if (error)
            *error = "cannot watch " + path_;
        close();
        return false;
    }
    return true;
}

void HidrawNode::close() {
    if (listenFd_ >= 0) {
        loop_.unwatch(listenFd_);
        ::close(listenFd_);
        listenFd_ = -1;
        ::unlink(path_.c_str());
    }
    for (int fd : clients_) {
        loop_.unwatch(fd);
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
    clients_.clear();
}

void HidrawNode::broadcast(std::span<const std::uint8_t> report) {
    for (int fd : clients_) {
        // A client that does not read loses reports, as a full hidraw queue does.
        [[maybe_unused]] const auto sent =
            ::send(fd, report.data(), report.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }
}

void HidrawNode::acceptClients() {
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        if (!loop_.watch(fd, EPOLLIN | EPOLLRDHUP,
                         [this, fd](std::uint32_t events) { readClient(fd, events); })) {
            ::close(fd);
            continue;
        }
        clients_.push_back(fd);
    }
}

void HidrawNode::readClient(int fd, std::uint32_t events) {
    std::array<std::uint8_t, kMaxReport> buffer{};
    for (;;) {
        const auto got = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (got > 0) {
            onReport_(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(got)));
            // The report may have led to this node being closed.
            if (std::find(clients_.begin(), clients_.end(), fd) == clients_.end())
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
    loop_.unwatch(fd);
    ::close(fd);
    clients_.erase(std::remove(clients_.begin(), clients_.end(), fd), clients_.end());
}

} // namespace tivrel::sim
