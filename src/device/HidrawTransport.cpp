/*
 * Wraps an open hidraw file descriptor as a HidTransport. open() picks the access mode and reports
 * errno on failure, the destructor closes the descriptor, and receive and send retry on EINTR.
 * Every other errno goes through failure(), which stores it for lastErrno() and maps it to a
 * Result.
 */
#include "device/HidrawTransport.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

std::unique_ptr<HidTransport> HidrawTransport::open(const QByteArray& node, bool readAccess,
                                                    bool writeAccess, int* error) {
    // When neither access is asked for, the node is still opened read-only.
    int mode = O_RDONLY;
    if (readAccess && writeAccess)
        mode = O_RDWR;
    else if (writeAccess)
        mode = O_WRONLY;
    // Non-blocking so that poll() decides how long we wait, not read().
    const int fd = ::open(node.constData(), mode | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return nullptr;
    }
    return std::unique_ptr<HidTransport>(new HidrawTransport(fd));
}

HidrawTransport::~HidrawTransport() {
    if (m_fd >= 0)
        ::close(m_fd);
}

HidTransport::Result HidrawTransport::failure(int error) {
    m_errno = error;
    switch (error) {
    case EAGAIN:
        return Result::WouldBlock;
    case ENODEV:
    case EIO:
    case ESHUTDOWN:
        // EAGAIN and any errno not listed here map to WouldBlock and Error respectively.
        return Result::Gone; // the device was unplugged
    default:
        return Result::Error;
    }
}

HidTransport::Result HidrawTransport::receive(BYTE* buffer, std::size_t capacity,
                                              std::size_t* received) {
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, capacity);
        if (n > 0) {
            *received = static_cast<std::size_t>(n);
            return Result::Ok;
        }
        // A zero-length read is reported as WouldBlock rather than as an end of stream.
        if (n == 0)
            return Result::WouldBlock;
        if (errno != EINTR)
            return failure(errno);
    }
}

HidTransport::Result HidrawTransport::send(const BYTE* data, std::size_t length) {
    for (;;) {
        const ssize_t n = ::write(m_fd, data, length);
        // A short write is recorded as EIO, which failure() maps to Gone.
        if (n >= 0)
            return static_cast<std::size_t>(n) == length ? Result::Ok : failure(EIO);
        if (errno != EINTR)
            return failure(errno);
    }
}
