/*
 * Fakes, under a temporary folder, the Linux layout that HID enumeration reads. For each node it
 * writes sysfs folders with ids, interface number, report descriptor, uevent and the hidraw class
 * links, plus a FakeHidNode listening on a Unix seqpacket socket at dev/hidrawN. Each node's
 * thread accepts clients and stores every received message as one report. It sends back whatever
 * the handler returns, and push sends unsolicited reports. Tests set a handler, then poll the
 * node's mutex-guarded state with waitForClients or waitForWritten. removeNode deletes the socket
 * file and class link and destroys the node, which stops its thread and closes its clients.
 */
#pragma once

// A fake device root for the HID tests: sysfs entries laid out as Linux lays
// them out, and for each node a SOCK_SEQPACKET socket at <root>/dev/hidrawN with
// a small thread that answers like a device (one report per message).

#include "platform/WinTypes.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fakehid {

using Report = std::vector<BYTE>;

// Defaults apply to any field a test leaves unset; usually only the descriptor differs.
struct NodeSetup {
    WORD vendorId = 0x320F;
    WORD productId = 0x222E;
    WORD version = 0x0105;
    int interfaceNumber = 1;
    std::vector<BYTE> descriptor;
    bool usb = true; // false: a virtual HID device that knows ids only from its uevent
};

// The socket end of one node. The handler answers each report the program
// writes; push() sends an unsolicited input report to every connected client.
class FakeHidNode {
public:
    using Handler = std::function<std::vector<Report>(const Report& written)>;

    // The thread starts even when bind or listen failed, so callers must check ok(). The eventfd
    // exists only to wake the poll on shutdown.
    explicit FakeHidNode(const std::string& socketPath) {
        m_listen = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // A temp path too long for sun_path is bound through its folder's /proc/self/fd entry.
        std::string target = socketPath;
        int dirFd = -1;
        if (target.size() >= sizeof(addr.sun_path)) {
            const std::filesystem::path p(socketPath);
            dirFd = ::open(p.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            target = "/proc/self/fd/" + std::to_string(dirFd) + "/" + p.filename().string();
        }
        // addr was zero-initialised and at most sun_path minus one bytes are copied, so the path
        // stays terminated.
        std::strncpy(addr.sun_path, target.c_str(), sizeof(addr.sun_path) - 1);
        m_ok = ::bind(m_listen, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0 &&
               ::listen(m_listen, 16) == 0;
        // The folder descriptor only has to live until bind has resolved the path.
        if (dirFd >= 0)
            ::close(dirFd);
        m_thread = std::thread([this] { run(); });
    }

    // Writing the eventfd ends the thread's poll at once instead of after up to 200 ms. Joining
    // before closing keeps the thread from polling closed descriptors.
    ~FakeHidNode() {
        m_stop = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof(one));
        m_thread.join();
        for (int fd : m_clients)
            ::close(fd);
        ::close(m_listen);
        ::close(m_wake);
    }

    FakeHidNode(const FakeHidNode&) = delete;
    FakeHidNode& operator=(const FakeHidNode&) = delete;

    bool ok() const { return m_ok; }

    // serve calls the handler while holding m_mutex, so the handler must not call push,
    // clientCount, written or disconnectAll; the mutex is not recursive.
    void setHandler(Handler handler) {
        const std::lock_guard lock(m_mutex);
        m_handler = std::move(handler);
    }

    // Queues an input report for every client connected now.
    void push(const Report& report) {
        const std::lock_guard lock(m_mutex);
        for (int fd : m_clients)
            ::send(fd, report.data(), report.size(), MSG_NOSIGNAL);
    }

    int clientCount() const {
        const std::lock_guard lock(m_mutex);
        return static_cast<int>(m_clients.size());
    }

    // Waits until exactly n clients are connected (accepting and noticing a
    // client that left both happen on the node's thread).
    bool waitForClients(int n, std::chrono::milliseconds timeout = std::chrono::seconds(2)) const {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (clientCount() != n) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Waits until the device has received n reports.
    bool waitForWritten(std::size_t n,
                        std::chrono::milliseconds timeout = std::chrono::seconds(2)) const {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (written().size() < n) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Returns a copy, so callers can inspect it without holding the lock.
    std::vector<Report> written() const {
        const std::lock_guard lock(m_mutex);
        return m_written;
    }

    // Drops every client, as an unplugged device would.
    void disconnectAll() {
        const std::lock_guard lock(m_mutex);
        for (int fd : m_clients)
            ::close(fd);
        m_clients.clear();
    }

private:
    // The poll set is rebuilt each pass from m_clients: the wake fd is at index 0, the listener at
    // 1, clients from 2 on. The 200 ms timeout lets m_stop be seen even when nothing arrives.
    void run() {
        while (!m_stop) {
            std::vector<pollfd> fds = {{m_wake, POLLIN, 0}, {m_listen, POLLIN, 0}};
            {
                const std::lock_guard lock(m_mutex);
                for (int fd : m_clients)
                    fds.push_back({fd, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 200) <= 0)
                continue;
            if (fds[1].revents & POLLIN) {
                const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    const std::lock_guard lock(m_mutex);
                    m_clients.push_back(client);
                }
            }
            // Any event, including hang-up or error, goes to serve, which tells real data from a
            // closed peer.
            for (std::size_t i = 2; i < fds.size(); ++i)
                if (fds[i].revents)
                    serve(fds[i].fd);
        }
    }

    // The non-blocking receive happens before the lock is taken. The descriptor is then looked up
    // again, since disconnectAll may have closed it in between; in that case nothing more is done
    // with it. Seqpacket sockets keep message boundaries, so each receive is one report of at most
    // 4096 bytes. End of stream or a real error drops the client, while EAGAIN and EINTR keep it.
    void serve(int fd) {
        BYTE buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        const std::lock_guard lock(m_mutex);
        const auto it = std::find(m_clients.begin(), m_clients.end(), fd);
        if (it == m_clients.end())
            return;
        if (n <= 0) {
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                ::close(fd);
                m_clients.erase(it);
            }
            return;
        }
        Report written(buffer, buffer + n);
        m_written.push_back(written);
        if (!m_handler)
            return;
        for (const Report& reply : m_handler(written))
            ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    }

    int m_listen = -1;
    int m_wake = -1;
    bool m_ok = false;
    std::atomic<bool> m_stop{false};
    // Guards m_clients, m_written and m_handler, which the test thread and the node thread share.
    mutable std::mutex m_mutex;
    std::vector<int> m_clients;
    std::vector<Report> m_written;
    Handler m_handler;
    std::thread m_thread;
};

class FakeHidTree {
public:
    FakeHidTree() { m_root = m_dir.path(); }

    QString root() const { return m_root; }
    bool valid() const { return m_dir.isValid(); }

    // Creates hidraw<number> with its sysfs entries and socket node.
    FakeHidNode& addNode(int number, const NodeSetup& setup) {
        namespace fs = std::filesystem;
        const fs::path root(m_root.toStdString());
        const std::string n = std::to_string(number);
        const std::string hidName = hex4Name(setup, number);
        fs::path hidDir;
        if (setup.usb) {
            const fs::path usbDir = root / "sys/devices/pci0000:00/0000:00:14.0/usb1" / ("1-" + n);
            const fs::path ifDir =
                usbDir / ("1-" + n + ":1." + std::to_string(setup.interfaceNumber));
            fs::create_directories(ifDir);
            // sysfs style is lower-case, zero-padded and newline-terminated: 0x0105 becomes
            // "0105\n", and interface 1 becomes "01\n".
            writeText(usbDir / "idVendor", hex(setup.vendorId, 4));
            writeText(usbDir / "idProduct", hex(setup.productId, 4));
            writeText(usbDir / "bcdDevice", hex(setup.version, 4));
            writeText(ifDir / "bInterfaceNumber",
                      hex(static_cast<DWORD>(setup.interfaceNumber), 2));
            hidDir = ifDir / hidName;
        } else {
            hidDir = root / "sys/devices/virtual/misc/uhid" / hidName;
        }
        const fs::path classEntry = hidDir / "hidraw" / ("hidraw" + n);
        fs::create_directories(classEntry);
        fs::create_directory_symlink("../..", classEntry / "device");
        {
            std::ofstream out(hidDir / "report_descriptor", std::ios::binary);
            out.write(reinterpret_cast<const char*>(setup.descriptor.data()),
                      static_cast<std::streamsize>(setup.descriptor.size()));
        }
        // HID_ID is the bus followed by eight upper-case digits per id: the defaults give
        // "0003:0000320F:0000222E".
        writeText(hidDir / "uevent", "DRIVER=hid-generic\nHID_ID=0003:0000" +
                                         upperHex(setup.vendorId) + ":0000" +
                                         upperHex(setup.productId) + "\nHID_NAME=fake\n");
        fs::create_directories(root / "sys/class/hidraw");
        fs::create_directory_symlink(fs::relative(classEntry, root / "sys/class/hidraw"),
                                     root / "sys/class/hidraw" / ("hidraw" + n));
        fs::create_directories(root / "dev");
        // Building the node binds its socket and starts its thread at once.
        auto node = std::make_unique<FakeHidNode>((root / "dev" / ("hidraw" + n)).string());
        FakeHidNode& ref = *node;
        m_nodes[number] = std::move(node);
        return ref;
    }

    // at() throws for a number that was never added or has been removed.
    FakeHidNode& node(int number) { return *m_nodes.at(number); }

    // The node vanishes as on unplugging: socket file, sysfs link, clients.
    void removeNode(int number) {
        namespace fs = std::filesystem;
        const fs::path root(m_root.toStdString());
        const std::string name = "hidraw" + std::to_string(number);
        std::error_code ec;
        fs::remove(root / "dev" / name, ec);
        fs::remove(root / "sys/class/hidraw" / name, ec);
        m_nodes.erase(number);
    }

    QString nodePath(int number) const {
        return m_root + QStringLiteral("/dev/hidraw") + QString::number(number);
    }

private:
    static std::string hex(DWORD v, int width) {
        char text[16];
        std::snprintf(text, sizeof(text), "%0*x\n", width, static_cast<unsigned>(v));
        return text;
    }
    static std::string upperHex(WORD v) {
        char text[8];
        std::snprintf(text, sizeof(text), "%04X", static_cast<unsigned>(v));
        return text;
    }
    // The instance suffix is number + 1: node 0 with the defaults gets "0003:320F:222E.0001".
    static std::string hex4Name(const NodeSetup& setup, int number) {
        char text[32];
        std::snprintf(text, sizeof(text), "0003:%04X:%04X.%04X",
                      static_cast<unsigned>(setup.vendorId), static_cast<unsigned>(setup.productId),
                      static_cast<unsigned>(number + 1));
        return text;
    }
    // The temporary stream flushes and closes at the end of the statement; a failed write goes
    // unnoticed.
    static void writeText(const std::filesystem::path& file, const std::string& text) {
        std::ofstream(file) << text;
    }

    QTemporaryDir m_dir;
    QString m_root;
    std::map<int, std::unique_ptr<FakeHidNode>> m_nodes;
};

} // namespace fakehid
