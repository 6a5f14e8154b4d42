// tivrel-devsim: simulated devices under a private root folder, driven by
// commands on standard input and on the control socket ROOT/control.

#include "sim/Simulator.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

int usage() {
    std::fprintf(stderr, "usage: tivrel-devsim --root DIR\n"
                         "Commands are read one per line on standard input and on DIR/control;\n"
                         "\"help\" lists them.\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string root;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--root" && i + 1 < argc)
            root = argv[++i];
        else if (arg.rfind("--root=", 0) == 0)
            root = arg.substr(7);
        else
            return usage();
    }
    if (root.empty())
        return usage();

    // Signals become readable events, so that shutdown runs on this thread.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
    const int quitFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (signalFd < 0 || quitFd < 0) {
        std::fprintf(stderr, "tivrel-devsim: %s\n", std::strerror(errno));
        return 1;
    }

    tivrel::sim::Simulator simulator;
    simulator.setQuitHandler([quitFd] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(quitFd, &one, sizeof one);
    });
    std::string error;
    if (!simulator.start(root, &error)) {
        std::fprintf(stderr, "tivrel-devsim: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "tivrel-devsim: devices under %s, control socket %s\n",
                 simulator.root().c_str(), simulator.controlPath().c_str());

    bool inputOpen = true;
    std::string buffer;
    for (;;) {
        pollfd fds[3] = {{quitFd, POLLIN, 0}, {signalFd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        const nfds_t count = inputOpen ? 3 : 2;
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents || fds[1].revents)
            break;
        if (!inputOpen || !fds[2].revents)
            continue;
        char chunk[4096];
        const auto got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Standard input closed (e.g. started in the background): the
            // control socket keeps working until "quit" or a signal.
            inputOpen = false;
            buffer += '\n';
        } else {
            buffer.append(chunk, static_cast<std::size_t>(got));
        }
        for (auto newline = buffer.find('\n'); newline != std::string::npos;
             newline = buffer.find('\n')) {
            const std::string line = buffer.substr(0, newline);
            buffer.erase(0, newline + 1);
            if (line.find_first_not_of(" \t\r") == std::string::npos)
                continue;
            std::cout << simulator.command(line) << std::endl;
        }
    }
    simulator.stop();
    ::close(quitFd);
    ::close(signalFd);
    return 0;
}
