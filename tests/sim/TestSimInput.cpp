// The simulated keyboards and mice of the computer: event nodes (FIFOs) with their
// sysfs entries, and the input_event records the input commands write, read here
// with nothing but the kernel's record layout.

#include "SimTestClient.h"

#include <linux/input.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

using namespace simtest;
namespace fs = std::filesystem;

namespace {

// Opened readers are kept so TearDown can close them before the simulator shuts down.
class SimInput : public SimFixture {
protected:
    fs::path node(int n) const { return root.path() / "dev/input" / ("event" + std::to_string(n)); }

    // A reader of node N, as the program opens it.
    int openReader(int n) {
        const int fd = ::open(node(n).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(fd, 0) << node(n);
        if (fd >= 0)
            m_readers.push_back(fd);
        return fd;
    }
    // Every whole record waiting on fd.
    static std::vector<input_event> readAll(int fd) {
        std::vector<input_event> events(256);
        const ssize_t n = ::read(fd, events.data(), events.size() * sizeof(input_event));
        events.resize(n > 0 ? static_cast<std::size_t>(n) / sizeof(input_event) : 0);
        return events;
    }

    // Readers are closed before the base fixture stops the simulator.
    void TearDown() override {
        for (const int fd : m_readers)
            ::close(fd);
        SimFixture::TearDown();
    }

private:
    std::vector<int> m_readers;
};

// Ordered cases. Nodes are numbered event0, event1, event2 as plugged. After event1 is unplugged,
// the next mouse takes 1 again as the lowest free number. Key codes outside 1–255, names, unknown
// buttons, missing directions and "event01" are all rejected.
TEST_F(SimInput, CommandsAndTheirReplies) {
    const struct {
        const char* line;
        const char* reply;
    } cases[] = {
        {"input key 30 down", "error: no keyboard is plugged (plug input keyboard)"},
        {"input button left down", "error: no mouse is plugged (plug input mouse)"},
        {"plug input joystick", "error: expected plug input keyboard|mouse"},
        {"plug input", "error: expected plug input keyboard|mouse"},
        {"plug input keyboard", "event0"},
        {"plug input mouse", "event1"},
        {"plug input keyboard", "event2"},
        {"list", "input keyboard event0; input mouse event1; input keyboard event2"},
        {"input key 30 down", "ok"},
        {"input key 255 up", "ok"},
        {"input key 0 down", "error: expected input key CODE down|up (CODE 1-255)"},
        {"input key 256 down", "error: expected input key CODE down|up (CODE 1-255)"},
        {"input key 30 sideways", "error: expected input key CODE down|up (CODE 1-255)"},
        {"input key 30", "error: expected input key CODE down|up (CODE 1-255)"},
        {"input key A down", "error: expected input key CODE down|up (CODE 1-255)"},
        {"input button forward down", "ok"},
        {"input button thumb down",
         "error: expected input button left|right|middle|back|forward down|up"},
        {"input button left",
         "error: expected input button left|right|middle|back|forward down|up"},
        {"input", "error: expected input key CODE down|up or input button NAME down|up"},
        {"input wiggle", "error: expected input key CODE down|up or input button NAME down|up"},
        {"unplug input event7", "error: input event7 is not plugged"},
        {"unplug input mouse", "error: expected unplug input eventN"},
        {"unplug input event01", "error: expected unplug input eventN"},
        {"unplug input event1", "ok"},
        {"input button left down", "error: no mouse is plugged (plug input mouse)"},
        {"plug input mouse", "event1"}, // the lowest free number again
        {"unplug input event0", "ok"},
        {"unplug input event1", "ok"},
        {"unplug input event2", "ok"},
        {"list", "none"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sim.command(c.line), c.reply) << c.line;
    const std::string help = sim.command("help");
    for (const char* line :
         {"plug input keyboard|mouse", "unplug input eventN", "input key CODE down|up",
          "input button left|right|middle|back|forward down|up"}) {
        EXPECT_NE(help.find(line), std::string::npos) << line;
    }
}

// Each class entry must be a link into sys/devices/virtual/input/<device>/eventN. Its "device"
// link points to that device directory, which also appears under sys/class/input. The dev file
// reads 13 and 64 + N, so event1 gives "13:65". The bitmap texts depend on sizeof(long) because
// sysfs prints one hex word per long; the keyboard's key bitmap is checked only with 8-byte longs.
TEST_F(SimInput, NodesAndSysfsAsTheKernelLaysThemOut) {
    ASSERT_EQ(sim.command("plug input keyboard"), "event0");
    ASSERT_EQ(sim.command("plug input mouse"), "event1");
    const std::string allKeys = "ffffffffffffffff ffffffffffffffff ffffffffffffffff "
                                "fffffffffffffffe\n";
    const struct {
        int n;
        const char* name;
        const char* ev;
        std::string key;
        const char* rel;
    } cases[] = {
        {0, "Simulated keyboard\n", "120013\n", sizeof(long) == 8 ? allKeys : std::string(), "0\n"},
        {1, "Simulated mouse\n", "17\n",
         sizeof(long) == 8 ? "1f0000 0 0 0 0\n" : "1f0000 0 0 0 0 0 0 0 0\n", "143\n"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(fs::is_fifo(node(c.n))) << c.n;
        const fs::path classEntry =
            root.path() / "sys/class/input" / ("event" + std::to_string(c.n));
        ASSERT_TRUE(fs::is_symlink(classEntry)) << c.n;
        const fs::path eventDir = fs::canonical(classEntry);
        EXPECT_EQ(eventDir.parent_path().parent_path(),
                  fs::canonical(root.path() / "sys/devices/virtual/input"));
        const fs::path device = fs::canonical(classEntry / "device");
        EXPECT_EQ(device, eventDir.parent_path());
        EXPECT_EQ(fs::canonical(root.path() / "sys/class/input" / device.filename()), device);
        EXPECT_EQ(readText(device / "name"), c.name);
        EXPECT_EQ(readText(device / "capabilities/ev"), c.ev);
        if (!c.key.empty()) {
            EXPECT_EQ(readText(device / "capabilities/key"), c.key) << c.n;
        }
        EXPECT_EQ(readText(device / "capabilities/rel"), c.rel);
        EXPECT_EQ(readText(eventDir / "dev"), "13:" + std::to_string(64 + c.n) + "\n");
    }

    // symlink_status makes even a dangling link count as present, so the checks prove the node and
    // class link are really gone. stop() then removes the whole input trees.
    ASSERT_EQ(sim.command("unplug input event0"), "ok");
    EXPECT_FALSE(fs::exists(fs::symlink_status(node(0))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root.path() / "sys/class/input/event0")));
    sim.stop();
    for (const char* gone : {"dev/input", "sys/class/input", "sys/devices/virtual"})
        EXPECT_FALSE(fs::exists(root.path() / gone)) << gone;
}

// Events go to the first keyboard and the only mouse, never to the second keyboard. Each command
// writes one EV_KEY record with the code and value, then EV_SYN/SYN_REPORT. The timestamp must
// fall within 5 s of the time taken before the command.
TEST_F(SimInput, EventsGoToTheFirstKeyboardOrMouseAsRecords) {
    ASSERT_EQ(sim.command("plug input keyboard"), "event0");
    ASSERT_EQ(sim.command("plug input keyboard"), "event1");
    ASSERT_EQ(sim.command("plug input mouse"), "event2");
    const int first = openReader(0);
    const int second = openReader(1);
    const int mouse = openReader(2);
    const struct {
        const char* line;
        int fd;
        unsigned code;
        int value;
    } cases[] = {
        {"input key 30 down", first, KEY_A, 1},
        {"input key 97 up", first, KEY_RIGHTCTRL, 0},
        {"input button left down", mouse, BTN_LEFT, 1},
        {"input button right up", mouse, BTN_RIGHT, 0},
        {"input button middle down", mouse, BTN_MIDDLE, 1},
        {"input button back down", mouse, BTN_SIDE, 1},
        {"input button forward up", mouse, BTN_EXTRA, 0},
    };
    for (const auto& c : cases) {
        timeval before{};
        ::gettimeofday(&before, nullptr);
        ASSERT_EQ(sim.command(c.line), "ok") << c.line;
        const std::vector<input_event> events = readAll(c.fd);
        ASSERT_EQ(events.size(), 2u) << c.line;
        EXPECT_EQ(events[0].type, EV_KEY) << c.line;
        EXPECT_EQ(events[0].code, c.code) << c.line;
        EXPECT_EQ(events[0].value, c.value) << c.line;
        EXPECT_EQ(events[1].type, EV_SYN) << c.line;
        EXPECT_EQ(events[1].code, SYN_REPORT) << c.line;
        EXPECT_GE(static_cast<long>(events[0].input_event_sec), before.tv_sec) << c.line;
        EXPECT_LE(static_cast<long>(events[0].input_event_sec), before.tv_sec + 5) << c.line;
    }
    EXPECT_TRUE(readAll(second).empty());
}

// With the sizes in the comment below, about 65536 / 48 ≈ 1365 presses fit before the write is
// refused, and the refusal comes as a reply rather than a blocked command.
TEST_F(SimInput, AFullNodeDropsWithAnErrorInsteadOfBlocking) {
    ASSERT_EQ(sim.command("plug input keyboard"), "event0");
    std::string reply;
    int written = 0;
    // Nobody reads: the pipe fills (64 KiB by default, 48 bytes a key).
    for (int i = 0; i < 100000 && reply.empty(); ++i) {
        const std::string answer = sim.command("input key 30 down");
        if (answer == "ok")
            ++written;
        else
            reply = answer;
    }
    EXPECT_EQ(reply, "error: event0 is full (nobody reads it): event dropped");
    EXPECT_GT(written, 100);
    const int fd = openReader(0);
    // Draining the FIFO frees space, so the next event is written again.
    while (!readAll(fd).empty()) {
    }
    EXPECT_EQ(sim.command("input key 30 up"), "ok");
}

// Builds a FIFO, class link and device directory like those of an earlier run. start() must remove
// them, so the new mouse can take event0.
TEST(SimInputStart, LeftoversOfAnEarlierRunAreCleared) {
    TempRoot root;
    fs::create_directories(root.path() / "dev/input");
    fs::create_directories(root.path() / "sys/class/input");
    fs::create_directories(root.path() / "sys/devices/virtual/input/input4/event0");
    ASSERT_EQ(::mkfifo((root.path() / "dev/input/event0").c_str(), 0600), 0);
    fs::create_symlink("../../devices/virtual/input/input4/event0",
                       root.path() / "sys/class/input/event0");
    tivrel::sim::Simulator sim;
    std::string error;
    ASSERT_TRUE(sim.start(root.path(), &error)) << error;
    EXPECT_FALSE(fs::exists(root.path() / "sys/devices/virtual/input/input4"));
    EXPECT_EQ(sim.command("plug input mouse"), "event0");
    sim.stop();
}

} // namespace
