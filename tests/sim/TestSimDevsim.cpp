// The tivrel-devsim program, driven over its control socket.

#include "SimTestClient.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

using namespace simtest;

// Passed to posix_spawn so the child inherits the test's environment.
extern char** environ;

namespace {

// Opens a fresh connection for each line and reads the reply one byte at a time up to the newline.
// Each byte waits at most 5 s. On timeout or close it returns whatever was gathered so far, and it
// gives "<no control socket>" when connect fails.
std::string askControl(const std::filesystem::path& path, const std::string& line) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    std::copy(text.begin(), text.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return "<no control socket>";
    }
    const std::string request = line + "\n";
    [[maybe_unused]] const auto sent = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char c;
    pollfd pfd{fd, POLLIN, 0};
    while (::poll(&pfd, 1, 5000) > 0 && ::recv(fd, &c, 1, 0) == 1 && c != '\n')
        reply += c;
    ::close(fd);
    return reply;
}

TEST(SimDevsim, RunsTheProgramOverItsControlSocket) {
    TempRoot root;
    const std::string binary = TIVREL_BINARY_DIR "/tivrel-devsim";
    ASSERT_TRUE(std::filesystem::exists(binary)) << binary;

    // Standard input stays open (a pipe nobody writes to), as in a terminal.
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    // Only the test keeps the write end, so the child's input stays open and never reaches end of
    // file until close(input[1]) after the child has exited.
    posix_spawn_file_actions_addclose(&actions, input[1]);
    const std::string rootArg = root.path().string();
    char* argv[] = {const_cast<char*>(binary.c_str()), const_cast<char*>("--root"),
                    const_cast<char*>(rootArg.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);

    const auto control = root.path() / "control";
    // Waits up to 500 × 10 ms = 5 s for the child to create its control socket before the first
    // command.
    for (int i = 0; i < 500 && !std::filesystem::exists(control); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(askControl(control, "plug mouse cable"), "ok");
    {
        NodeClient client(findNode(root.path(), "222e", 1));
        ASSERT_TRUE(client.connected());
        const auto reply = client.exchange(makeRequest(0x03, 34, 0, {}, false));
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)[8 + 5], 11);
    }
    EXPECT_EQ(askControl(control, "quit"), "ok");

    int status = 0;
    pid_t done = 0;
    // Polls without blocking for up to 5 s. If the child has not exited by then, it is killed and
    // reaped so no process outlives the test.
    for (int i = 0; i < 500 && done == 0; ++i) {
        done = ::waitpid(pid, &status, WNOHANG);
        if (done == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "tivrel-devsim did not quit";
    }
    ::close(input[1]);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // A clean quit must leave exit status 0 and remove both the control socket and the dev tree
    // the program created under the root.
    EXPECT_FALSE(std::filesystem::exists(control));
    EXPECT_FALSE(std::filesystem::exists(root.path() / "dev"));
}

} // namespace
