// One hidraw node: a SOCK_SEQPACKET unix socket where each message is one
// report, byte 0 the report id. Like every open hidraw file, each connected
// client receives every input report; reports written by any client go to the
// device.
#pragma once

#include "EventLoop.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tivrel::sim {

class HidrawNode {
public:
    using ReportHandler = std::function<void(std::span<const std::uint8_t>)>;

    HidrawNode(EventLoop& loop, std::string socketPath, ReportHandler onReport);
    ~HidrawNode();
    HidrawNode(const HidrawNode&) = delete;
    HidrawNode& operator=(const HidrawNode&) = delete;

    bool open(std::string* error);
    // Removes the socket file, then hangs up every client.
    void close();

    void broadcast(std::span<const std::uint8_t> report);
    std::size_t clientCount() const { return m_clients.size(); }
    const std::string& path() const { return m_path; }

private:
    void acceptClients();
    void readClient(int fd, std::uint32_t events);
    void dropClient(int fd);

    EventLoop& m_loop;
    std::string m_path;
    ReportHandler m_onReport;
    int m_listenFd = -1;
    std::vector<int> m_clients;
};

} // namespace tivrel::sim
