#include "ControlServer.h"

#include "UnixSocket.h"

#include <array>
#include <cerrno>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tivrel::sim {

namespace {
constexpr std::size_t kMaxLine = 64 * 1024;
constexpr int kSendWaitMs = 1000;
} // namespace

ControlServer::ControlServer(EventLoop& loop, LineHandler handler)
    : m_loop(loop), m_handler(std::move(handler)) {}

ControlServer::~ControlServer() {
    close();
}

bool ControlServer::open(const std::string& path, std::string* error) {
    m_path = path;
    m_listenFd = listenUnixSocket(m_path, SOCK_STREAM, error);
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

void ControlServer::close() {
    while (!m_pending.empty())
        dropClient(m_pending.begin()->first);
    if (m_listenFd >= 0) {
        m_loop.unwatch(m_listenFd);
        ::close(m_listenFd);
        m_listenFd = -1;
        ::unlink(m_path.c_str());
    }
}

void ControlServer::acceptClients() {
    for (;;) {
        const int fd = acceptUnixClient(m_listenFd);
        if (fd < 0)
            return;
        if (!m_loop.watch(fd, EPOLLIN | EPOLLRDHUP,
                          [this, fd](std::uint32_t) { readClient(fd); })) {
            ::close(fd);
            continue;
        }
        m_pending[fd];
    }
}

void ControlServer::readClient(int fd) {
    std::array<char, 4096> buffer{};
    for (;;) {
        const auto got = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (got <= 0) {
            dropClient(fd);
            return;
        }
        std::string& text = m_pending[fd];
        text.append(buffer.data(), static_cast<std::size_t>(got));
        std::size_t newline;
        while ((newline = text.find('\n')) != std::string::npos) {
            std::string line = text.substr(0, newline);
            text.erase(0, newline + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // The handler may close this server ("quit" in a test) or the client.
            const std::string reply = m_handler(line);
            if (!m_pending.count(fd))
                return;
            if (!sendLine(fd, reply)) {
                dropClient(fd);
                return;
            }
        }
        if (text.size() > kMaxLine) {
            sendLine(fd, "error: line too long");
            dropClient(fd);
            return;
        }
    }
}

bool ControlServer::sendLine(int fd, const std::string& line) {
    const std::string text = line + "\n";
    std::size_t sent = 0;
    while (sent < text.size()) {
        const auto n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A client that does not read its answers is dropped after a while.
            pollfd pfd{fd, POLLOUT, 0};
            if (::poll(&pfd, 1, kSendWaitMs) > 0)
                continue;
        }
        return false;
    }
    return true;
}

void ControlServer::dropClient(int fd) {
    m_loop.unwatch(fd);
    ::close(fd);
    m_pending.erase(fd);
}

} // namespace tivrel::sim
