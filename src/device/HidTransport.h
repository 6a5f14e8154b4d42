#pragma once

// How reports reach a device node: a hidraw character device, or the stream
// socket a simulated device listens on. Both move one whole report per call.

#include "platform/WinTypes.h"

#include <QString>

#include <cstddef>
#include <memory>

class HidTransport {
public:
    enum class Result { Ok, WouldBlock, Gone, Error };

    virtual ~HidTransport() = default;

    // Descriptor to poll for readiness (POLLIN / POLLOUT).
    virtual int fd() const = 0;
    // One report without blocking; *received is its whole length.
    virtual Result receive(BYTE* buffer, std::size_t capacity, std::size_t* received) = 0;
    // One report; may return WouldBlock when the peer cannot take it yet.
    virtual Result send(const BYTE* data, std::size_t length) = 0;
    // errno of the last failure.
    virtual int lastErrno() const = 0;

    // Opens the node with the access asked for; the node's type picks the
    // transport. Null with *error set to an errno value on failure.
    static std::unique_ptr<HidTransport> open(const QString& node, bool readAccess,
                                              bool writeAccess, int* error);
};
