#include "device/HidSocketTransport.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Connects to the socket at node. A path too long for sockaddr_un is reached
// through /proc/self/fd of an O_PATH descriptor of the node.
int connectTo(int fd, const QByteArray& node) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    QByteArray target = node;
    int pathFd = -1;
    if (static_cast<std::size_t>(node.size()) >= sizeof(addr.sun_path)) {
        pathFd = ::open(node.constData(), O_PATH | O_CLOEXEC);
        if (pathFd < 0)
            return errno;
        target = "/proc/self/fd/" + QByteArray::number(pathFd);
    }
    std::memcpy(addr.sun_path, target.constData(), static_cast<std::size_t>(target.size()));
    int result = 0;
    while (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
        if (errno != EINTR) {
            result = errno;
            break;
        }
    }
    if (pathFd >= 0)
        ::close(pathFd);
    return result;
}

} // namespace

std::unique_ptr<HidTransport> HidSocketTransport::open(const QByteArray& node, int* error) {
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *error = errno;
        return nullptr;
    }
    const int result = connectTo(fd, node);
    if (result != 0) {
        ::close(fd);
        *error = result == EAGAIN ? EBUSY : result;
        return nullptr;
    }
    return std::unique_ptr<HidTransport>(new HidSocketTransport(fd));
}

HidSocketTransport::~HidSocketTransport() {
    if (m_fd >= 0)
        ::close(m_fd);
}

HidTransport::Result HidSocketTransport::failure(int error) {
    m_errno = error;
    switch (error) {
    case EAGAIN:
        return Result::WouldBlock;
    case EPIPE:
    case ECONNRESET:
    case ENOTCONN:
    case ECONNREFUSED:
        return Result::Gone; // the simulated device went away
    default:
        return Result::Error;
    }
}

HidTransport::Result HidSocketTransport::receive(BYTE* buffer, std::size_t capacity,
                                                 std::size_t* received) {
    for (;;) {
        // MSG_TRUNC returns the message's real length, so a cut report is noticed.
        const ssize_t n = ::recv(m_fd, buffer, capacity, MSG_DONTWAIT | MSG_TRUNC);
        if (n > 0) {
            if (static_cast<std::size_t>(n) > capacity)
                return failure(EMSGSIZE);
            *received = static_cast<std::size_t>(n);
            return Result::Ok;
        }
        if (n == 0)
            return failure(ECONNRESET); // orderly shutdown by the device
        if (errno != EINTR)
            return failure(errno);
    }
}

HidTransport::Result HidSocketTransport::send(const BYTE* data, std::size_t length) {
    for (;;) {
        // MSG_NOSIGNAL: a vanished peer must not raise SIGPIPE in the program.
        const ssize_t n = ::send(m_fd, data, length, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0)
            return static_cast<std::size_t>(n) == length ? Result::Ok : failure(EIO);
        if (errno != EINTR)
            return failure(errno);
    }
}
