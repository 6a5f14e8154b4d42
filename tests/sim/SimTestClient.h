// Test client for the simulated nodes, written from the packet format alone:
// byte 0 report id 4, bytes 1-2 the sum of bytes 3..63, byte 3 command,
// byte 4 length, bytes 5-6 address, byte 7 status, payload from byte 8; on the
// receiver byte 32 carries 0x02, set after the sum.
#pragma once

#include "sim/Simulator.h"
#include "sim/UnixSocket.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <span>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace simtest {

using Bytes = std::vector<std::uint8_t>;
using Report = std::array<std::uint8_t, 64>;

// The sum is truncated to 16 bits; at most 61 bytes of 255, that is 15555, so the truncation never
// changes it.
inline std::uint16_t sum3to63(const Report& r) {
    unsigned sum = 0;
    for (std::size_t i = 3; i < r.size(); ++i)
        sum += r[i];
    return static_cast<std::uint16_t>(sum);
}

// The address is little-endian in bytes 5 and 6, and payload beyond byte 63 is dropped. Byte 32
// lies inside the payload area, so on the receiver a payload longer than 24 bytes would be
// overwritten there.
inline Report makeRequest(std::uint8_t command, std::uint8_t length, std::uint16_t address,
                          std::span<const std::uint8_t> payload, bool receiver) {
    Report r{};
    r[0] = 0x04;
    r[3] = command;
    r[4] = length;
    r[5] = static_cast<std::uint8_t>(address & 0xFF);
    r[6] = static_cast<std::uint8_t>(address >> 8);
    for (std::size_t i = 0; i < payload.size() && 8 + i < r.size(); ++i)
        r[8 + i] = payload[i];
    const std::uint16_t sum = sum3to63(r);
    r[1] = static_cast<std::uint8_t>(sum & 0xFF);
    r[2] = static_cast<std::uint8_t>(sum >> 8);
    if (receiver)
        r[32] = 0x02;
    return r;
}

// Owns one SOCK_SEQPACKET connection, so each send or recv moves one whole report. Copying is
// deleted so the descriptor is closed once.
class NodeClient {
public:
    // A failed connect leaves a negative descriptor, which connected() reports.
    explicit NodeClient(const std::filesystem::path& node)
        : m_fd(tivrel::sim::connectUnixSocket(node.string(), SOCK_SEQPACKET)) {}
    ~NodeClient() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    NodeClient(const NodeClient&) = delete;
    NodeClient& operator=(const NodeClient&) = delete;

    bool connected() const { return m_fd >= 0; }

    bool send(std::span<const std::uint8_t> report) {
        // MSG_NOSIGNAL makes a send to a closed peer fail instead of raising SIGPIPE in the test
        // process.
        return ::send(m_fd, report.data(), report.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(report.size());
    }

    // One input report; nullopt on timeout, an empty report on hang-up.
    std::optional<Bytes> read(int timeoutMs) {
        pollfd pfd{m_fd, POLLIN, 0};
        // Both a timeout (0) and a poll error (negative) give nullopt.
        if (::poll(&pfd, 1, timeoutMs) <= 0)
            return std::nullopt;
        Bytes buffer(4096);
        const auto got = ::recv(m_fd, buffer.data(), buffer.size(), 0);
        // recv returns 0 on hang-up or negative on error; both leave an empty buffer.
        buffer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return buffer;
    }

    // The next report with id 4 (event reports on id 3 are skipped).
    std::optional<Bytes> readReply(int timeoutMs = 2000) {
        // One deadline covers all skipped event reports, so the total wait stays within timeoutMs.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0)
                return std::nullopt;
            auto report = read(static_cast<int>(left));
            // A timeout or a hang-up ends the wait without a reply.
            if (!report || report->empty())
                return std::nullopt;
            if ((*report)[0] == 0x04)
                return report;
        }
    }

    // True when the simulator hung up within the time.
    bool hungUp(int timeoutMs) {
        // False both on timeout and when a report arrives instead.
        const auto report = read(timeoutMs);
        return report && report->empty();
    }

    std::optional<Bytes> exchange(const Report& request, int timeoutMs = 2000) {
        if (!send(request))
            return std::nullopt;
        return readReply(timeoutMs);
    }

    std::optional<Bytes> single(std::uint8_t command, bool receiver) {
        // Length, address and payload are all zero.
        return exchange(makeRequest(command, 0, 0, {}, receiver));
    }

    // Chunked read: nullopt when any chunk fails; `status` gets the failing status.
    std::optional<Bytes> readChunked(std::uint8_t command, std::uint16_t base, std::size_t total,
                                     bool receiver, std::uint8_t* status = nullptr) {
        // 56 is 64 minus the 8 header bytes. 24 ends the payload before byte 32, which the
        // receiver marker overwrites.
        const std::size_t chunk = receiver ? 24 : 56;
        Bytes out;
        for (std::size_t offset = 0; offset < total; offset += chunk) {
            // For example, 100 bytes over the cable take one chunk of 56 and one of 44.
            const auto length = static_cast<std::uint8_t>(std::min(chunk, total - offset));
            const auto reply = exchange(makeRequest(
                command, length, static_cast<std::uint16_t>(base + offset), {}, receiver));
            // A reply counts as failed when the command is not echoed or the status is 0xFF or
            // 0xFE.
            if (!reply || (*reply)[3] != command || (*reply)[7] == 0xFF || (*reply)[7] == 0xFE) {
                if (status && reply)
                    *status = (*reply)[7];
                return std::nullopt;
            }
            out.insert(out.end(), reply->begin() + 8, reply->begin() + 8 + length);
        }
        return out;
    }

    // Chunked write; the status of the first failing chunk, or 0x01-ish success status.
    std::uint8_t writeChunked(std::uint8_t command, std::uint16_t base, const Bytes& data,
                              bool receiver, std::size_t chunk = 0) {
        // A chunk of 0 selects the same defaults as readChunked.
        if (chunk == 0)
            chunk = receiver ? 24 : 56;
        std::uint8_t last = 0;
        for (std::size_t offset = 0; offset < data.size(); offset += chunk) {
            const std::size_t length = std::min(chunk, data.size() - offset);
            const auto reply = exchange(
                makeRequest(command, static_cast<std::uint8_t>(length),
                            static_cast<std::uint16_t>(base + offset),
                            std::span<const std::uint8_t>(data.data() + offset, length), receiver));
            if (!reply)
                return 0;
            last = (*reply)[7];
            if ((*reply)[3] != command || last == 0xFF || last == 0xFE)
                return last;
        }
        // The status of the last chunk; empty data sends nothing and returns 0.
        return last;
    }

private:
    int m_fd = -1;
};

inline bool replyChecksumValid(const Bytes& reply) {
    Report r{};
    // A short reply is padded with zeros for the sum and then rejected by the size check.
    std::copy_n(reply.begin(), std::min<std::size_t>(reply.size(), 64), r.begin());
    const std::uint16_t sum = sum3to63(r);
    return reply.size() == 64 && r[1] == (sum & 0xFF) && r[2] == (sum >> 8);
}

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The node of a USB interface, found the way a Linux HID layer finds it.
inline std::filesystem::path findNode(const std::filesystem::path& root, const std::string& pid,
                                      int interfaceNumber) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error_code overloads make a missing directory end the loop instead of throwing.
    for (const auto& entry : fs::directory_iterator(root / "sys/class/hidraw", ec)) {
        // The hidraw entry's device link resolves to the HID device. Its parent is the interface,
        // which holds bInterfaceNumber, and the parent of that is the USB device, which holds
        // idProduct.
        const fs::path hidDir = fs::canonical(entry.path() / "device", ec);
        if (ec)
            continue;
        const fs::path usbDir = hidDir.parent_path().parent_path();
        // The file holds two digits and a newline, so interface 1 must match "01\n".
        const std::string wanted =
            (interfaceNumber < 10 ? "0" : "") + std::to_string(interfaceNumber) + "\n";
        if (readText(hidDir.parent_path() / "bInterfaceNumber") == wanted &&
            readText(usbDir / "idProduct") == pid + "\n")
            return root / "dev" / entry.path().filename();
    }
    // An empty path when no node matches.
    return {};
}

// A private root under /tmp (short, so node paths fit a socket address).
class TempRoot {
public:
    TempRoot() {
        char pattern[] = "/tmp/tvsim-XXXXXX";
        m_path = ::mkdtemp(pattern);
    }
    ~TempRoot() {
        std::error_code ec;
        // The error_code form keeps the destructor from throwing.
        std::filesystem::remove_all(m_path, ec);
    }
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// A running simulator on a private root.
class SimFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sim.start(root.path(), &error)) << error;
    }
    void TearDown() override { sim.stop(); }

    // Both nodes are on interface 1, told apart by product id.
    std::filesystem::path cableNode() { return findNode(root.path(), "222e", 1); }
    std::filesystem::path receiverNode() { return findNode(root.path(), "2261", 1); }

    // The simulator must answer exactly "ok".
    void plug(const std::string& path) { ASSERT_EQ(sim.command("plug mouse " + path), "ok"); }

    TempRoot root;
    tivrel::sim::Simulator sim;
};

// Two lowercase hex digits per byte, so messages can show whole reports.
inline std::string hex(const Bytes& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (auto b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// An image of event lists: header, offsets, then per list its count and events.
inline Bytes makeImage(const std::vector<unsigned>& eventCounts) {
    // Layout: a 16-byte header, two bytes of offset per list, then each list as a 4-byte head
    // (count in its first byte) followed by 4 bytes per event. For {2, 1}: size 40, with offsets
    // 20 and 32.
    const std::size_t n = eventCounts.size();
    std::size_t size = 16 + 2 * n;
    for (unsigned count : eventCounts)
        size += 4 + 4 * count;
    Bytes image(size, 0);
    image[0] = 0xAA;
    image[1] = 0x55;
    // Bytes 2 and 3 hold the total size, low byte first, and byte 4 holds the list count.
    image[2] = static_cast<std::uint8_t>(size & 0xFF);
    image[3] = static_cast<std::uint8_t>(size >> 8);
    image[4] = static_cast<std::uint8_t>(n);
    std::size_t offset = 16 + 2 * n;
    for (std::size_t i = 0; i < n; ++i) {
        image[16 + 2 * i] = static_cast<std::uint8_t>(offset & 0xFF);
        image[17 + 2 * i] = static_cast<std::uint8_t>(offset >> 8);
        // Only the low byte of the count is stored.
        image[offset] = static_cast<std::uint8_t>(eventCounts[i]);
        for (unsigned e = 0; e < eventCounts[i]; ++e) {
            std::uint8_t* event = &image[offset + 4 + 4 * e];
            event[0] = 10;                              // delay
            event[2] = static_cast<std::uint8_t>(0x81); // mouse button down
            event[3] = 1;
        }
        offset += 4 + 4 * eventCounts[i];
    }
    return image;
}

struct TopCollection {
    unsigned usagePage = 0;
    unsigned usage = 0;
    unsigned reportId = 0;
    unsigned logicalMax = 0; // the last Logical Maximum inside it
};

// The top-level collections of a report descriptor, in order, each with the
// first report id inside it (short items only, which is all the simulator uses).
inline std::vector<TopCollection> topCollections(const std::string& descriptor) {
    std::vector<TopCollection> collections;
    unsigned page = 0, usage = 0;
    int depth = 0;
    for (std::size_t i = 0; i < descriptor.size();) {
        const auto prefix = static_cast<std::uint8_t>(descriptor[i]);
        // The low two bits give the data size: 0, 1 or 2 bytes, with 3 meaning 4.
        const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        unsigned value = 0;
        // Data bytes are little-endian; an item cut off at the end is read from the bytes present.
        for (std::size_t b = 0; b < size && i + 1 + b < descriptor.size(); ++b)
            value |= static_cast<unsigned>(static_cast<std::uint8_t>(descriptor[i + 1 + b]))
                     << (8 * b);
        // 0xFC keeps the tag and type bits and drops the size.
        switch (prefix & 0xFC) {
        case 0x04: // Usage Page
            page = value;
            break;
        case 0x08: // Usage
            usage = value;
            break;
        case 0x84: // Report ID
            // Only the first Report ID directly inside a top collection is kept; deeper ones are
            // ignored.
            if (depth == 1 && collections.back().reportId == 0)
                collections.back().reportId = value;
            break;
        case 0x24: // Logical Maximum
            // Any depth inside a collection updates it, so the last Logical Maximum wins.
            if (depth >= 1)
                collections.back().logicalMax = value;
            break;
        case 0xA0: // Collection
            // Only an outermost Collection adds an entry, taking the page and usage last seen,
            // which are not reset between items.
            if (depth++ == 0)
                collections.push_back({page, usage, 0, 0});
            break;
        case 0xC0: // End Collection
            --depth;
            break;
        default:
            break;
        }
        // Moves past the prefix byte and its data.
        i += 1 + size;
    }
    return collections;
}

} // namespace simtest
