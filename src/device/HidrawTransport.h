/*
 * Implements HidTransport over one hidraw file descriptor owned by the object. The constructor is
 * private, so instances come only from open(), which returns null and sets *error when the device
 * cannot be opened.
 */
#pragma once

// Reports through a hidraw character device: read() and write() move one report.

#include "device/HidTransport.h"

#include <QByteArray>

class HidrawTransport final : public HidTransport {
public:
    static std::unique_ptr<HidTransport> open(const QByteArray& node, bool readAccess,
                                              bool writeAccess, int* error);
    ~HidrawTransport() override;

    int fd() const override { return m_fd; }
    Result receive(BYTE* buffer, std::size_t capacity, std::size_t* received) override;
    Result send(const BYTE* data, std::size_t length) override;
    int lastErrno() const override { return m_errno; }

private:
    explicit HidrawTransport(int fd) : m_fd(fd) {}
    Result failure(int error);

    int m_fd = -1;
    int m_errno = 0;
};
