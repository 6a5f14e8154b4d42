// The simulated headset: its sound function as the audio library reaches it over the
// control socket, and the live lighting reports it keeps.

#include "SimTestClient.h"

#include <chrono>
#include <thread>

using namespace simtest;

namespace {

// Polls the condition up to 300 times at 10 ms intervals, about 3 s. It returns a final check, so
// a condition that becomes true on the last sleep still counts.
template <typename Done> bool Eventually(Done done) {
    for (int i = 0; i < 300 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

class SimHeadset : public SimFixture {};

// The ordered cases build on each other. Before plugging, devices is "- -" and reads fail. A
// devices list that was set is read back as given, and a malformed one is refused. Per-property
// read or write failures last until "fail ... none". "init fail" makes the next init fail until
// reset. writes lists writes in order, joined by "; ".
TEST_F(SimHeadset, AudioDevicesPropertiesWritesAndFailures) {
    struct Case {
        const char* line;
        const char* reply;
    };
    const Case cases[] = {
        {"audio headset devices", "- -"}, // unplugged: no devices
        {"audio headset read 0:0 MuteControl", "error: no device 0:0"},
        {"plug headset cable", "ok"},
        {"audio headset devices", "1:1 2:1"},
        {"audio headset devices 12:1,1:1 2:1", "ok"},
        {"audio headset devices 1:x -", "error: expected type:state lists of at most 16, or -"},
        {"audio headset devices", "12:1,1:1 2:1"},
        {"audio headset read 1:0 VolumeScalarControl", "0.8"},
        {"audio headset read 1:1 VolumeScalarControl", "error: no device 1:1"},
        {"audio headset write 0:1 EQ_Slider5 6", "ok"},
        {"audio headset write 1:0 VolumeScalarControl 0.57 -1", "ok"},
        {"audio headset get VolumeScalarControl", "0.57"},
        {"audio headset writes", "0:1 EQ_Slider5 6; 1:0 VolumeScalarControl 0.57 -1"},
        {"audio headset fail MuteControl write", "ok"},
        {"audio headset write 1:0 MuteControl 1", "error: writing MuteControl fails"},
        {"audio headset fail MuteControl read", "ok"},
        {"audio headset read 1:0 MuteControl", "error: reading MuteControl fails"},
        {"audio headset fail MuteControl none", "ok"},
        {"audio headset read 1:0 MuteControl", "0"},
        {"audio headset unset RFX_ROOMSIZE", "ok"},
        {"audio headset read 0:0 RFX_ROOMSIZE", "error: RFX_ROOMSIZE is not set"},
        {"audio headset features 1,2,3", "ok"},
        {"audio headset read 1:0 GetSupportFeature", "1,2,3"},
        {"audio headset init", "ok"},
        {"audio headset init fail", "ok"},
        {"audio headset init", "error: the library's start fails"},
        {"audio headset writes clear", "ok"},
        {"audio headset writes", "none"},
        {"audio headset frobnicate", "error: unknown audio command frobnicate"},
        {"reset headset", "ok"},
        {"audio headset init", "ok"},
        {"lights headset", "none"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sim.command(c.line), c.reply) << c.line;
    }
}

// Six light reports go to the headset's third node. Each has 0xFF, 0x22 and a register byte, then
// seven bytes from the register value upward. Replies are polled until the lights report appears
// and its count reaches 6.
TEST_F(SimHeadset, LightReportsLeaveTheirColoursAndTheLastTwelveReports) {
    ASSERT_EQ(sim.command("plug headset cable"), "ok");
    NodeClient client(findNode(root.path(), "0004", 3));
    ASSERT_TRUE(client.connected());
    const std::uint8_t registers[] = {0xAA, 0xAD, 0xAB, 0xAE, 0xAC, 0xAF};
    for (std::uint8_t reg : registers) {
        Bytes report(17, 0);
        report[0] = 0xFF;
        report[1] = 0x22;
        report[2] = reg;
        for (int i = 0; i < 7; ++i)
            report[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(reg + i);
        ASSERT_TRUE(client.send(report));
    }
    ASSERT_TRUE(Eventually([&] { return sim.command("lights headset") != "none"; }));
    ASSERT_TRUE(Eventually([&] { return sim.command("lights headset").ends_with(" 6"); }));
    const std::string lights = sim.command("lights headset");
    // Light 0: red aa, green ab, blue ac; light 7: ad, ae, af.
    EXPECT_EQ(lights.substr(0, 6), "aaabac");
    // Each light takes seven characters, six hex digits and a separator, so light 7 starts at 7 ×
    // 7 = 49.
    EXPECT_EQ(lights.substr(7 * 7, 6), "adaeaf");
}

} // namespace
