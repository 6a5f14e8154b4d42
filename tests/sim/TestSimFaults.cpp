// Faults injected into the mouse's exchanges.

#include "SimTestClient.h"

using namespace simtest;

namespace {

// Command bytes placed in request packets; replies echo the command at index 3 and carry a status
// at index 7.
constexpr std::uint8_t kBegin = 0x01, kReadInfo = 0x03, kWriteData = 0x06, kEnd = 0x02;

// Every test here starts with the mouse plugged on its cable path.
class SimFaults : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        plug("cable");
    }
    Report infoRequest() { return makeRequest(kReadInfo, 8, 0, {}, false); }
};

// Each case uses a new client and its own fault. The fault is counted from when it is set, so in
// both spellings only the third of four replies carries the injected status while the others keep
// 0x01. The command byte is still echoed.
TEST_F(SimFaults, StatusFaultsHitTheNthPacketOnly) {
    struct Case {
        const char* line;
        std::uint8_t status;
    };
    for (const Case& c :
         {Case{"fault mouse ff 3", 0xFF}, Case{"fault mouse status fe at 3", 0xFE}}) {
        NodeClient client(cableNode());
        ASSERT_EQ(sim.command(c.line), "ok");
        std::vector<std::uint8_t> statuses;
        for (int i = 0; i < 4; ++i) {
            const auto reply = client.exchange(infoRequest());
            ASSERT_TRUE(reply);
            EXPECT_EQ((*reply)[3], kReadInfo);
            statuses.push_back((*reply)[7]);
        }
        EXPECT_EQ(statuses, (std::vector<std::uint8_t>{0x01, 0x01, c.status, 0x01})) << c.line;
    }
}

// After begin, "fe 2" refuses the second chunk of the write, and writeChunked reports that status.
// The first chunk stays stored (address 256 reads 5a). Address 312 = 256 + 56, where the second
// chunk would start, still reads 00.
TEST_F(SimFaults, RefusedWriteChunkIsNotStored) {
    NodeClient client(cableNode());
    ASSERT_TRUE(client.single(kBegin, false));
    ASSERT_EQ(sim.command("fault mouse fe 2"), "ok");
    Bytes data(100, 0x5A);
    EXPECT_EQ(client.writeChunked(kWriteData, 256, data, false), 0xFE);
    EXPECT_EQ(sim.command("read mouse 256 1"), "5a");
    EXPECT_EQ(sim.command("read mouse 312 1"), "00");
}

// Only the second packet goes unanswered. The client gives up on it after 300 ms, and the third
// packet is answered normally.
TEST_F(SimFaults, NoReplyLosesOnePacket) {
    NodeClient client(cableNode());
    ASSERT_EQ(sim.command("fault mouse noreply 2"), "ok");
    EXPECT_TRUE(client.exchange(infoRequest()));
    EXPECT_FALSE(client.exchange(infoRequest(), 300));
    EXPECT_TRUE(client.exchange(infoRequest()));
}

// "wrongcmd 1 2" corrupts the command byte of the next two replies, so it matches neither the
// request nor 0xAA. "stale 1" delivers an older reply first; the correct reply for the same
// request then follows and is read separately.
TEST_F(SimFaults, WrongAndStaleCommandBytes) {
    NodeClient client(cableNode());
    ASSERT_EQ(sim.command("fault mouse wrongcmd 1 2"), "ok");
    for (int i = 0; i < 2; ++i) {
        const auto reply = client.exchange(infoRequest());
        ASSERT_TRUE(reply);
        EXPECT_NE((*reply)[3], kReadInfo);
        EXPECT_NE((*reply)[3], 0xAA);
    }
    ASSERT_EQ(sim.command("fault mouse stale 1"), "ok");
    const auto stale = client.exchange(infoRequest());
    ASSERT_TRUE(stale);
    EXPECT_NE((*stale)[3], kReadInfo);
    const auto right = client.readReply();
    ASSERT_TRUE(right);
    EXPECT_EQ((*right)[3], kReadInfo);
    EXPECT_EQ((*right)[8], 0x05);
}

// With 400 ms latency nothing has arrived after 100 ms but the reply comes within 5 s. Clearing
// faults resets the latency, so "list" shows "latency 0".
TEST_F(SimFaults, LatencyDelaysEveryReply) {
    NodeClient client(cableNode());
    ASSERT_EQ(sim.command("fault mouse latency 400"), "ok");
    ASSERT_TRUE(client.send(infoRequest()));
    EXPECT_FALSE(client.readReply(100));
    EXPECT_TRUE(client.readReply(5000));
    ASSERT_EQ(sim.command("fault mouse clear"), "ok");
    EXPECT_TRUE(client.exchange(infoRequest(), 5000));
    EXPECT_EQ(sim.command("fault mouse list"), "latency 0");
}

// "unplug after 2" lets both write packets be answered and then removes the device. The client
// sees a hang-up, the cable node disappears, and list is empty. Memory written before the unplug
// stays readable, and the mouse can be plugged in again.
TEST_F(SimFaults, UnplugInTheMiddleOfATransfer) {
    NodeClient client(cableNode());
    ASSERT_TRUE(client.single(kBegin, false));
    ASSERT_EQ(sim.command("fault mouse unplug after 2"), "ok");
    Bytes data(200, 0x11);
    const auto first = client.exchange(makeRequest(kWriteData, 56, 0, data, false));
    const auto second = client.exchange(makeRequest(kWriteData, 56, 56, data, false));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_TRUE(client.hungUp(2000));
    EXPECT_TRUE(cableNode().empty());
    EXPECT_EQ(sim.command("list"), "none");
    // The mouse keeps what it took before it went.
    EXPECT_EQ(sim.command("read mouse 100 1"), "11");
    ASSERT_EQ(sim.command("plug mouse cable"), "ok");
}

// The two earlier exchanges do not count toward the fault, so "ff 1" hits the very next packet. It
// hits whatever command that packet carries, including kEnd after the fault is set again.
TEST_F(SimFaults, FaultsAreCountedFromWhenTheyAreSet) {
    NodeClient client(cableNode());
    EXPECT_TRUE(client.exchange(infoRequest()));
    EXPECT_TRUE(client.exchange(infoRequest()));
    ASSERT_EQ(sim.command("fault mouse ff 1"), "ok");
    EXPECT_EQ(sim.command("fault mouse list"), "latency 0, ff at 1 count 1");
    EXPECT_EQ((*client.exchange(infoRequest()))[7], 0xFF);
    EXPECT_EQ((*client.exchange(infoRequest()))[7], 0x01);
    ASSERT_EQ(sim.command("fault mouse ff 1"), "ok");
    EXPECT_EQ((*client.single(kEnd, false))[7], 0xFF);
}

// The counts a benchmark takes its floor from: reports that are no command packet,
// lost and stale packets, and the latency once per answered packet.
TEST_F(SimFaults, TrafficCountsWhatTheMouseSawAndAnswered) {
    // The report for a device that has seen no traffic since start or clear.
    constexpr char kNothing[] = "reports=0 packets=0 replies=0 answered=0 delay_ms=0 held_us=0";
    EXPECT_EQ(sim.command("traffic mouse"), kNothing);
    NodeClient client(cableNode());
    ASSERT_EQ(sim.command("fault mouse latency 5"), "ok");
    ASSERT_EQ(sim.command("fault mouse noreply 3"), "ok");
    ASSERT_EQ(sim.command("fault mouse stale 4"), "ok");
    EXPECT_TRUE(client.exchange(infoRequest()));
    EXPECT_TRUE(client.exchange(infoRequest()));
    Report otherId = infoRequest();
    otherId[0] = 0x05;
    // Faults count command packets only: otherId is skipped, so noreply 3 hits the lost packet and
    // stale 4 hits the next one.
    ASSERT_TRUE(client.send(otherId));       // not a command packet: no fault counts it either
    ASSERT_TRUE(client.send(infoRequest())); // lost
    const auto stale = client.exchange(infoRequest());
    ASSERT_TRUE(stale);
    EXPECT_NE((*stale)[3], kReadInfo);
    const auto right = client.readReply();
    ASSERT_TRUE(right);
    EXPECT_EQ((*right)[3], kReadInfo);

    // Traced: five reports were sent, four of them command packets. Replies are packets 1 and 2
    // plus the stale and right replies for packet 4, so 4 replies and 3 packets answered. The
    // delay is 3 × 5 ms = 15, and held_us is at least 3 × 5000.
    const std::string counts = sim.command("traffic mouse");
    const std::string held = "held_us=";
    ASSERT_NE(counts.find(held), std::string::npos) << counts;
    EXPECT_EQ(counts.substr(0, counts.find(held)),
              "reports=5 packets=4 replies=4 answered=3 delay_ms=15 ");
    // A timer never fires early, so each answered packet was held at least 5 ms.
    EXPECT_GE(std::stoul(counts.substr(counts.find(held) + held.size())), 15000u) << counts;
    EXPECT_EQ(sim.command("traffic pad"), kNothing); // counts are the model's own

    struct Case {
        const char* line;
        const char* reply;
    };
    for (const Case& c : {Case{"traffic mouse now", "error: expected traffic DEV [clear]"},
                          Case{"traffic mouse clear", "ok"}, Case{"traffic mouse", kNothing}})
        EXPECT_EQ(sim.command(c.line), c.reply) << c.line;
}

} // namespace
