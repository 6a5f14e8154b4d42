// The simulator's control socket: a unix stream socket that takes one command
// per line and answers one line per command.
#pragma once

#include "EventLoop.h"

#include <functional>
#include <map>
#include <string>

namespace tivrel::sim {

class ControlServer {
public:
    using LineHandler = std::function<std::string(const std::string& line)>;

    ControlServer(EventLoop& loop, LineHandler handler);
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    bool open(const std::string& path, std::string* error);
    void close();

private:
    void acceptClients();
    void readClient(int fd);
    void dropClient(int fd);
    bool sendLine(int fd, const std::string& line);

    EventLoop& m_loop;
    LineHandler m_handler;
    std::string m_path;
    int m_listenFd = -1;
    std::map<int, std::string> m_pending; // fd -> partial line
};

} // namespace tivrel::sim
