// The mouse pad behind its node, spoken to with the packet format alone.

#include "SimTestClient.h"

#include <mutex>

using namespace simtest;
namespace fs = std::filesystem;

namespace {

constexpr std::uint8_t kBegin = 0x01, kEnd = 0x02, kReadInfo = 0x03, kReadData = 0x05,
                       kWriteData = 0x06, kReadStatus = 0x1A, kLinkQuery = 0xAA;
// The pad's memory holds 8 profile records of 56 bytes, 448 bytes in all.
constexpr std::size_t kRecord = 56;

// Factory record p: the profile number, effect 1, brightness 4, speed 2,
// direction 0, one colour of its own.
Bytes factoryRecordStart(std::uint8_t p, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Only the first 9 bytes of a factory record are set; the remaining 47 are zero.
    return {p, 0x01, 0x04, 0x02, 0x00, 0x00, r, g, b};
}

Bytes head(const Bytes& bytes, std::size_t n) {
    // n is clamped to the length, so a short vector yields all of its bytes.
    return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(std::min(n, bytes.size())));
}

class SimPad : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        ASSERT_EQ(sim.command("plug pad cable"), "ok");
    }
    fs::path padNode() { return findNode(root.path(), "2230", 1); }

    // One command packet on the pad; nullopt when nothing came back.
    std::optional<Bytes> ask(NodeClient& client, std::uint8_t command, std::uint8_t length,
                             std::uint16_t address, const Bytes& payload = {}) {
        // The pad is a cable device, so requests never carry the receiver marker.
        return client.exchange(makeRequest(command, length, address, payload, false));
    }
    // The session statuses are not checked. Only a missing reply to Begin or End turns the result
    // into 0, which is not one of the reply statuses used in these tests.
    std::uint8_t writeSession(NodeClient& client, std::uint16_t address, const Bytes& data) {
        const auto begin = client.single(kBegin, false);
        const std::uint8_t status = client.writeChunked(kWriteData, address, data, false);
        const auto end = client.single(kEnd, false);
        return begin && end ? status : 0;
    }
};

TEST_F(SimPad, PlugAndUnplugCarryThePadsIdsAndOneInterface) {
    ASSERT_EQ(sim.command("plug mouse cable"), "ok");
    // The pad, plugged in SetUp, took hidraw0 with its single interface 1, so the mouse gets
    // hidraw1 and hidraw2.
    EXPECT_EQ(sim.command("list"), "mouse cable 0:hidraw1 1:hidraw2; pad cable 1:hidraw0");

    const fs::path node = padNode();
    ASSERT_EQ(node.filename(), "hidraw0");
    const fs::path link = root.path() / "sys/class/hidraw/hidraw0";
    const fs::path hidDir = fs::canonical(link / "device");
    const fs::path usbDir = hidDir.parent_path().parent_path();
    EXPECT_EQ(hidDir.filename().string().substr(0, 15), "0003:320F:2230.");
    const std::string uevent = readText(hidDir / "uevent");
    EXPECT_NE(uevent.find("HID_ID=0003:0000320F:00002230\n"), std::string::npos);
    EXPECT_NE(uevent.find("HID_NAME=KAVRO P60 Mouse Pad\n"), std::string::npos);
    EXPECT_EQ(readText(usbDir / "idVendor"), "320f\n");
    EXPECT_EQ(readText(usbDir / "idProduct"), "2230\n");
    EXPECT_EQ(readText(usbDir / "bcdDevice"), "0100\n");
    EXPECT_EQ(readText(hidDir.parent_path() / "bInterfaceNumber"), "01\n");
    // The pad has no interface 0, so findNode returns an empty path.
    EXPECT_EQ(findNode(root.path(), "2230", 0), fs::path());

    NodeClient client(node);
    ASSERT_TRUE(client.connected());
    ASSERT_EQ(sim.command("unplug pad cable"), "ok");
    EXPECT_TRUE(client.hungUp(2000));
    EXPECT_FALSE(fs::exists(node));
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_FALSE(fs::exists(usbDir));
    EXPECT_EQ(sim.command("list"), "mouse cable 0:hidraw1 1:hidraw2");
    EXPECT_EQ(sim.command("unplug pad cable"), "error: pad cable is not plugged");
}

TEST_F(SimPad, EventAndCommandCollectionsAreTheThirdAndFourth) {
    // The host numbers top-level collections by position; the catalogue's pad
    // rows look for the event collection at 3 and the command collection at 4.
    const fs::path hidDir = fs::canonical(root.path() / "sys/class/hidraw/hidraw0/device");
    const auto collections = topCollections(readText(hidDir / "report_descriptor"));
    ASSERT_EQ(collections.size(), 4u);
    // Indices 2 and 3 are the third and fourth top-level collections.
    EXPECT_EQ(collections[2].usagePage, 0x000Cu);
    EXPECT_EQ(collections[2].usage, 0x01u);
    EXPECT_EQ(collections[2].reportId, 3u);
    EXPECT_EQ(collections[3].usagePage, 0xFF1Cu);
    EXPECT_EQ(collections[3].usage, 0x92u);
    EXPECT_EQ(collections[3].reportId, 4u);
}

TEST_F(SimPad, InformationAndStatusBlocks) {
    NodeClient client(padNode());
    const auto info = client.readChunked(kReadInfo, 0, 34, false);
    ASSERT_TRUE(info);
    EXPECT_EQ(hex(*info), sim.command("info pad"));
    EXPECT_EQ((*info)[0] | ((*info)[1] << 8), 0x0100); // firmware
    EXPECT_EQ((*info)[2], 0x03);                       // device class: mouse pad
    EXPECT_EQ((*info)[3], 8);                          // profiles
    EXPECT_EQ((*info)[5], 0);                          // no keys
    EXPECT_EQ((*info)[6], 0);                          // no macro memory
    EXPECT_EQ((*info)[7], 15);                         // lights

    // A cable device: full and powered, not on a receiver, no phone on the pad.
    const auto status = client.readChunked(kReadStatus, 0, 16, false);
    ASSERT_TRUE(status);
    // The test pins the whole 16-byte status block and checks that the control line reports the
    // same bytes.
    EXPECT_EQ(hex(*status), "64000000000000000000000000000000");
    EXPECT_EQ(sim.command("status pad"), hex(*status));

    const auto link = ask(client, kLinkQuery, 0, 0);
    ASSERT_TRUE(link);
    EXPECT_EQ((*link)[7], 0x01);
    // Even on the cable, the link query answers success with byte 8 set to 0xFF.
    EXPECT_EQ((*link)[8], 0xFF);
}

TEST_F(SimPad, FactoryRecordsEachHoldTheirOwnLighting) {
    NodeClient client(padNode());
    // The 448 bytes are read in chunks of at most 56, which is one record per chunk.
    const auto memory = client.readChunked(kReadData, 0, 8 * kRecord, false);
    ASSERT_TRUE(memory);
    EXPECT_EQ(hex(*memory), sim.command("read pad 0 448"));
    const Bytes starts[8] = {
        factoryRecordStart(0, 0xFF, 0x00, 0x00), factoryRecordStart(1, 0x00, 0xFF, 0x00),
        factoryRecordStart(2, 0x00, 0x00, 0xFF), factoryRecordStart(3, 0xFF, 0xFF, 0x00),
        factoryRecordStart(4, 0x00, 0xFF, 0xFF), factoryRecordStart(5, 0xFF, 0x00, 0xFF),
        factoryRecordStart(6, 0xFF, 0xFF, 0xFF), factoryRecordStart(7, 0xFF, 0x80, 0x00),
    };
    for (std::size_t p = 0; p < 8; ++p) {
        const Bytes record(memory->begin() + static_cast<long>(p * kRecord),
                           memory->begin() + static_cast<long>((p + 1) * kRecord));
        EXPECT_EQ(head(record, 9), starts[p]) << "record " << p;
        // Everything after the ninth byte of each record is still zero.
        EXPECT_EQ(Bytes(record.begin() + 9, record.end()), Bytes(kRecord - 9, 0)) << "record " << p;
    }
}

TEST_F(SimPad, LightingWrittenAtZeroLandsInTheNamedProfile) {
    NodeClient client(padNode());
    const std::string factory = sim.command("read pad 0 448");
    std::vector<Bytes> written;
    for (std::uint8_t p = 0; p < 8; ++p) {
        SCOPED_TRACE(int(p));
        // A lighting block is 21 bytes, and byte 0 names the profile it belongs to.
        Bytes block(21);
        block[0] = p;
        for (std::size_t i = 1; i < block.size(); ++i)
            block[i] = static_cast<std::uint8_t>(0x10 * p + i);
        ASSERT_EQ(writeSession(client, 0, block), 0x01);
        // Reading at address 0 shows the active profile, which the write has just switched to p.
        EXPECT_EQ(client.readChunked(kReadData, 0, 21, false), block);
        const auto record =
            client.readChunked(kReadData, static_cast<std::uint16_t>(p * kRecord), kRecord, false);
        ASSERT_TRUE(record);
        EXPECT_EQ(head(*record, 21), block);
        // The rest of the record keeps what it had.
        EXPECT_EQ(hex(Bytes(record->begin() + 21, record->end())),
                  factory.substr(2 * (p * kRecord + 21), 2 * (kRecord - 21)));
        written.push_back(block);
    }
    // No write reached another profile's record.
    for (std::uint8_t p = 1; p < 8; ++p) {
        EXPECT_EQ(sim.command("read pad " + std::to_string(p * kRecord) + " 21"), hex(written[p]))
            << int(p);
    }
    // Switching back to profile 0 over the control line makes address 0 show record 0's written
    // block again.
    ASSERT_EQ(sim.command("write pad 0 00"), "ok");
    EXPECT_EQ(sim.command("read pad 0 21"), hex(written[0]));
}

TEST_F(SimPad, PadButtonChangesTheProfileWithoutTheHost) {
    NodeClient client(padNode());
    const std::string record1 = sim.command("read pad 56 21");
    // The control line switches the profile without any configuration session.
    ASSERT_EQ(sim.command("write pad 0 01"), "ok");
    const auto view = client.readChunked(kReadData, 0, 21, false);
    ASSERT_TRUE(view);
    EXPECT_EQ((*view)[0], 1);
    EXPECT_EQ(hex(*view), record1);
    EXPECT_EQ(sim.command("read pad 0 21"), record1);
    // Beyond the lighting block, address 0's record is record 0 again.
    EXPECT_EQ(sim.command("read pad 21 35"), std::string(70, '0'));
}

TEST_F(SimPad, CommandsThePadLacksAndBadRequests) {
    NodeClient client(padNode());
    ASSERT_TRUE(client.single(kBegin, false));
    const Bytes one = {1};
    Report badSum = makeRequest(kReadData, 4, 0, {}, false);
    badSum[1] ^= 0x01;
    struct Case {
        const char* what;
        Report request;
    };
    const Case cases[] = {
        {"read keys", makeRequest(0x07, 3, 0, {}, false)},
        {"write keys", makeRequest(0x09, 1, 0, one, false)},
        {"write keys 2", makeRequest(0x27, 1, 0, one, false)},
        {"write macros", makeRequest(0x15, 1, 0, one, false)},
        {"write fire keys", makeRequest(0x17, 1, 0, one, false)},
        {"light stream", makeRequest(0x12, 1, 0, one, false)},
        {"bad checksum", badSum},
        {"read past the memory", makeRequest(kReadData, 8, 444, {}, false)},
        {"zero chunk length", makeRequest(kReadData, 0, 0, {}, false)},
        {"chunk longer than 56", makeRequest(kReadData, 57, 0, {}, false)},
        {"status past its block", makeRequest(kReadStatus, 4, 14, {}, false)},
        {"profile byte 8", makeRequest(kWriteData, 1, 0, Bytes{8}, false)},
        {"write past the memory", makeRequest(kWriteData, 2, 447, Bytes{1, 1}, false)},
    };
    const std::string before = sim.command("read pad 0 448");
    for (const Case& c : cases) {
        const auto reply = client.exchange(c.request);
        ASSERT_TRUE(reply) << c.what;
        EXPECT_EQ((*reply)[3], c.request[3]) << c.what;
        EXPECT_EQ((*reply)[7], 0xFF) << c.what;
        // A refusal carries no payload: bytes 8 to 63 are all zero, 112 hex digits.
        EXPECT_EQ(hex(Bytes(reply->begin() + 8, reply->end())), std::string(112, '0')) << c.what;
        EXPECT_TRUE(replyChecksumValid(*reply)) << c.what;
    }
    // None of the refused requests changed the memory.
    EXPECT_EQ(sim.command("read pad 0 448"), before);

    // Outside a session a good write is refused and not stored.
    ASSERT_TRUE(client.single(kEnd, false));
    const auto refused = ask(client, kWriteData, 1, 100, one);
    ASSERT_TRUE(refused);
    EXPECT_EQ((*refused)[7], 0xFE);
    EXPECT_EQ(sim.command("read pad 0 448"), before);
}

TEST_F(SimPad, ControlLineErrors) {
    struct Case {
        const char* line;
        const char* reply;
    };
    const Case cases[] = {
        {"status pad 50 1", "error: no arguments expected"},
        {"read pad 440 9", "error: outside the configuration memory of 448 bytes"},
        {"write pad 447 0000", "error: outside the configuration memory of 448 bytes"},
        {"write pad 0 08", "error: byte 0 is the profile in use (0-7)"},
        {"write pad 0 0", "error: expected an address and hex bytes"},
        {"event pad receiver 1", "error: unknown path receiver"},
        {"keys pad", "error: unknown command keys (try help)"},
        {"read pad 0 1", "00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sim.command(c.line), c.reply) << c.line;
    EXPECT_NE(sim.command("help").find("write pad ADDR HEX"), std::string::npos);
}

TEST_F(SimPad, EventCodesArriveOnTheEventCollection) {
    NodeClient client(padNode());
    ASSERT_EQ(sim.command("event pad cable 0x0401"), "ok");
    const auto report = client.read(2000);
    ASSERT_TRUE(report);
    // As on the mouse, report id 3 comes first, followed by the code little-endian.
    EXPECT_EQ(*report, (Bytes{0x03, 0x01, 0x04}));
    ASSERT_EQ(sim.command("unplug pad cable"), "ok");
    EXPECT_EQ(sim.command("event pad cable 0x0401"), "error: pad cable is not plugged");
}

TEST_F(SimPad, FaultsAndLogBelongToThePad) {
    std::vector<std::string> lines;
    std::mutex mutex;
    // The sink is given to the simulator, so the lines are guarded by a mutex. The test reads them
    // under the same lock at the end.
    sim.setLogSink([&](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    });
    ASSERT_EQ(sim.command("plug mouse cable"), "ok");
    NodeClient pad(padNode()), mouse(cableNode());
    ASSERT_EQ(sim.command("fault pad ff 2"), "ok");
    ASSERT_EQ(sim.command("log pad on"), "ok");
    // "ff 2" answers the pad's second packet with 0xFF once, as the count of 1 shows. The mouse
    // keeps no fault of its own.
    EXPECT_EQ(sim.command("fault pad list"), "latency 0, ff at 2 count 1");
    EXPECT_EQ(sim.command("fault mouse list"), "latency 0");
    std::vector<std::uint8_t> statuses;
    for (int i = 0; i < 3; ++i) {
        const auto reply = ask(pad, kReadInfo, 8, 0);
        ASSERT_TRUE(reply);
        statuses.push_back((*reply)[7]);
        // The mouse's packets do not count towards the pad's faults.
        const auto other = ask(mouse, kReadInfo, 8, 0);
        ASSERT_TRUE(other);
        EXPECT_EQ((*other)[7], 0x01);
    }
    EXPECT_EQ(statuses, (std::vector<std::uint8_t>{0x01, 0xFF, 0x01}));
    ASSERT_EQ(sim.command("log pad off"), "ok");
    std::lock_guard lock(mutex);
    // Only the three pad exchanges are logged, not the mouse's, and each line starts with the
    // pad's node name.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("hidraw0 ", 0), 0u);
}

TEST_F(SimPad, ResetRestoresTheFactoryState) {
    NodeClient client(padNode());
    const std::string factory = sim.command("read pad 0 448");
    Bytes block(21, 0x33);
    block[0] = 5;
    ASSERT_EQ(writeSession(client, 0, block), 0x01);
    // A new session is opened and left open so the test can show that reset closes it.
    ASSERT_TRUE(client.single(kBegin, false));
    ASSERT_NE(sim.command("read pad 0 448"), factory);

    ASSERT_EQ(sim.command("reset pad"), "ok");
    // Reset puts back all 448 factory bytes, including which profile is active.
    EXPECT_EQ(sim.command("read pad 0 448"), factory);
    // The session ended with the reset.
    const auto refused = ask(client, kWriteData, 1, 100, Bytes{1});
    ASSERT_TRUE(refused);
    // After the reset, a write gets 0xFE, the status for a write outside a session.
    EXPECT_EQ((*refused)[7], 0xFE);
}

} // namespace
