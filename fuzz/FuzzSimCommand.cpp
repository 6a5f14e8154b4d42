// The simulator's control socket: the input is what a client writes to it, split
// into command lines by the control server and answered by the simulator's
// dispatch. Each input gets a simulator of its own, started in a fresh folder, so
// that no input sees the devices an earlier one plugged.

#include "FuzzSupport.h"

#include "sim/CommandWords.h"
#include "sim/Simulator.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace {

// Writes the input, then reads the answers until the server hangs up.
std::string Converse(const std::string& socketPath, const std::string& input) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        std::abort();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof(address.sun_path))
        std::abort();
    socketPath.copy(address.sun_path, socketPath.size());
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        std::abort();
    std::string answers;
    std::size_t sent = 0;
    bool writing = true;
    for (;;) {
        if (writing && sent == input.size()) {
            ::shutdown(fd, SHUT_WR);
            writing = false;
        }
        pollfd pfd{fd, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0};
        if (::poll(&pfd, 1, 10000) <= 0)
            std::abort(); // the server neither answered nor hung up
        if (writing && (pfd.revents & POLLOUT)) {
            const auto n = ::send(fd, input.data() + sent, input.size() - sent, MSG_NOSIGNAL);
            if (n > 0)
                sent += static_cast<std::size_t>(n);
            else
                writing = false; // dropped (line too long)
        }
        if (pfd.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            const auto n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n > 0)
                answers.append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                break;
        }
    }
    ::close(fd);
    return answers;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The word helpers on each line as the models use them.
    std::size_t start = 0;
    while (start < input.size()) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        for (const std::string& word : tivrel::sim::splitWords(input.substr(start, end - start))) {
            tivrel::sim::parseNumber(word, 0xFFFF);
            tivrel::sim::parseHexBytes(word);
        }
        start = end + 1;
    }

    const QString folder = fuzz::FreshFolder();
    tivrel::sim::Simulator sim;
    std::string error;
    if (!sim.start(folder.toStdString() + "sim", &error))
        std::abort();
    sim.setLogSink([](const std::string&) {});
    sim.setQuitHandler([] {});
    const std::string answers = Converse(sim.controlPath().string(), input);
    // One line per command line; nothing is answered without a line end.
    if (!answers.empty() && answers.back() != '\n')
        std::abort();
    sim.stop();
    return 0;
}
