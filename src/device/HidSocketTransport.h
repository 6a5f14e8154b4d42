#pragma once

// Reports through a SOCK_SEQPACKET unix socket (a simulated device's node): one
// message is one report, laid out as hidraw lays it out.

#include "device/HidTransport.h"

#include <QByteArray>

class HidSocketTransport final : public HidTransport {
public:
    static std::unique_ptr<HidTransport> open(const QByteArray& node, int* error);
    ~HidSocketTransport() override;

    int fd() const override { return m_fd; }
    Result receive(BYTE* buffer, std::size_t capacity, std::size_t* received) override;
    Result send(const BYTE* data, std::size_t length) override;
    int lastErrno() const override { return m_errno; }

private:
    explicit HidSocketTransport(int fd) : m_fd(fd) {}
    Result failure(int error);

    int m_fd = -1;
    int m_errno = 0;
};
