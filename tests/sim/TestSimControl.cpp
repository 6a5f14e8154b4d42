// The control line: commands, replies, the control socket and the exchange log.

#include "SimTestClient.h"

#include <mutex>
#include <sys/socket.h>

using namespace simtest;

namespace {

// The fixture adds nothing, so these tests run on the simulator and temporary root that SimFixture
// provides.
class SimControl : public SimFixture {};

// Sends one line on the control socket and reads the answer line.
class ControlClient {
public:
    // The zeroed sockaddr_un keeps the copied path followed by zero bytes. If connect fails, the
    // socket is closed and m_fd goes back to -1, which connected() reports and the destructor
    // skips.
    explicit ControlClient(const std::filesystem::path& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string text = path.string();
        std::copy(text.begin(), text.end(), address.sun_path);
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~ControlClient() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool connected() const { return m_fd >= 0; }
    // Sends the line plus a newline in one send and treats a short send as failure. It then
    // returns the first complete line from m_buffer, reading more only when no newline is
    // buffered. Any bytes after that newline stay for the next call. MSG_NOSIGNAL turns a closed
    // peer into a failed send instead of SIGPIPE. Each wait is capped at 5 s, giving "<timeout>";
    // a zero or negative recv gives "<closed>".
    std::string ask(const std::string& line) {
        const std::string text = line + "\n";
        if (::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(text.size()))
            return "<send failed>";
        std::string reply;
        for (;;) {
            // The buffer is checked before polling, so a reply that arrived together with an
            // earlier one is returned without waiting on the socket.
            const auto newline = m_buffer.find('\n');
            if (newline != std::string::npos) {
                reply = m_buffer.substr(0, newline);
                m_buffer.erase(0, newline + 1);
                return reply;
            }
            pollfd pfd{m_fd, POLLIN, 0};
            if (::poll(&pfd, 1, 5000) <= 0)
                return "<timeout>";
            char chunk[4096];
            const auto got = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (got <= 0)
                return "<closed>";
            m_buffer.append(chunk, static_cast<std::size_t>(got));
        }
    }

private:
    int m_fd = -1;
    // Received bytes not yet handed out by ask; they persist between calls on the same connection.
    std::string m_buffer;
};

// The cases run in order and later ones rely on state left by earlier ones. The first "plug mouse
// cable" succeeds, so the repeat is refused. "write mouse 0 03" makes the next read give 03, and
// "reset mouse" brings it back to 00. The last unplug leaves "list" at none. "status mouse 42 2"
// shows as 2a (42) and 02 followed by zero bytes to 16 bytes. Reading 8 bytes at 1020 is refused
// because 1020 + 8 = 1028 exceeds 1024.
TEST_F(SimControl, CommandsAndTheirReplies) {
    struct Case {
        const char* line;
        const char* reply;
    };
    const Case cases[] = {
        {"", "error: empty command"},
        {"frobnicate", "error: unknown command frobnicate (try help)"},
        {"plug toaster cable", "error: unknown device toaster"},
        {"plug pad receiver", "error: pad has no path receiver (cable)"},
        {"event headset cable 1", "error: unknown command event (try help)"},
        {"plug mouse usb", "error: mouse has no path usb (cable|receiver)"},
        {"plug mouse cable", "ok"},
        {"plug mouse cable", "error: mouse cable is already plugged"},
        {"unplug mouse receiver", "error: mouse receiver is not plugged"},
        {"link mouse maybe", "error: expected on or off"},
        {"event mouse cable 0x10000", "error: bad event code 0x10000"},
        {"status mouse 101 0", "error: expected battery 0-100 and a charging state 0-255"},
        {"status mouse 42 2", "ok"},
        {"status mouse", "2a020000000000000000000000000000"},
        {"read mouse 0 1", "00"},
        {"read mouse 1020 8", "error: outside the configuration memory of 1024 bytes"},
        {"write mouse 0 03", "ok"},
        {"read mouse 0 1", "03"},
        {"write mouse 0 3", "error: expected an address and hex bytes"},
        {"macros mouse", "none"},
        {"macros mouse check", "error: nothing written"},
        {"firekeys mouse", "none"},
        {"fault mouse sometimes", "error: unknown fault (latency, noreply, wrongcmd, stale, ff, "
                                  "fe, unplug, clear, list)"},
        {"fault mouse ff 0", "error: expected KIND [N [COUNT]] with N, COUNT >= 1"},
        {"fault mouse latency 20", "ok"},
        {"fault mouse noreply 2 3", "ok"},
        {"fault mouse list", "latency 20, noreply at 2 count 3"},
        {"fault mouse clear", "ok"},
        {"log mouse on", "ok"},
        {"log mouse off", "ok"},
        {"reset mouse", "ok"},
        {"read mouse 0 1", "00"},
        {"unplug mouse cable", "ok"},
        {"list", "none"},
    };
    // Streaming the command into the assertion names the failing line in the test output.
    for (const auto& c : cases)
        EXPECT_EQ(sim.command(c.line), c.reply) << c.line;
    EXPECT_NE(sim.command("help").find("firekeys mouse [check]"), std::string::npos);
}

// A second connection is answered while the first is still open, and the first still works after
// it. Socket replies must match what sim.command gives for the same line.
TEST_F(SimControl, ControlSocketAnswersLineByLine) {
    ControlClient control(root.path() / "control");
    ASSERT_TRUE(control.connected());
    EXPECT_EQ(control.ask("plug mouse cable"), "ok");
    EXPECT_EQ(control.ask("info mouse"), sim.command("info mouse"));
    EXPECT_EQ(control.ask("list"), "mouse cable 0:hidraw0 1:hidraw1");
    ControlClient second(root.path() / "control");
    EXPECT_EQ(second.ask("nonsense"), "error: unknown command nonsense (try help)");
    EXPECT_EQ(control.ask("unplug mouse cable"), "ok");
}

// The flag is checked right after the "ok" reply arrives, so the handler must have run before the
// simulator answered.
TEST_F(SimControl, QuitCallsTheHandler) {
    bool quit = false;
    sim.setQuitHandler([&quit] { quit = true; });
    ControlClient control(root.path() / "control");
    EXPECT_EQ(control.ask("quit"), "ok");
    EXPECT_TRUE(quit);
}

// The sink is guarded by a mutex because it may be called from a thread other than the test's.
// Only the exchange made while logging is on may leave a line: the node name, the request hex and
// the reply hex, separated by spaces.
TEST_F(SimControl, LogWritesOneLinePerExchange) {
    std::mutex mutex;
    std::vector<std::string> lines;
    sim.setLogSink([&](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    });
    plug("cable");
    NodeClient client(cableNode());
    ASSERT_EQ(sim.command("log mouse on"), "ok");
    const Report request = makeRequest(0x01, 0, 0, {}, false);
    const auto reply = client.exchange(request);
    ASSERT_TRUE(reply);
    ASSERT_EQ(sim.command("log mouse off"), "ok");
    EXPECT_TRUE(client.exchange(request));
    std::lock_guard lock(mutex);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "hidraw1 " + hex(Bytes(request.begin(), request.end())) + " " + hex(*reply));
}

} // namespace
