// The mouse firmware behind the nodes, spoken to with the packet format alone.

#include "SimTestClient.h"

using namespace simtest;

namespace {

constexpr std::uint8_t kBegin = 0x01, kEnd = 0x02, kReadInfo = 0x03, kReadData = 0x05,
                       kWriteData = 0x06, kReadKeys = 0x07, kWriteKeys = 0x09, kWriteMacros = 0x15,
                       kWriteFireKeys = 0x17, kReadStatus = 0x1A, kLinkQuery = 0xAA;

// A reply counts as success only if it came back, echoes the command in byte 3, and its status in
// byte 7 is neither 0xFF (bad request) nor 0xFE (refused outside a configuration session).
bool ok(const std::optional<Bytes>& reply, std::uint8_t command) {
    return reply && (*reply)[3] == command && (*reply)[7] != 0xFF && (*reply)[7] != 0xFE;
}

// The bool parameter picks the path: true talks through the receiver, false through the cable.
// Both paths are plugged in SetUp, so either node and the other path always exist.
class SimMouseFirmware : public SimFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        plug("cable");
        plug("receiver");
    }
    bool receiver() const { return GetParam(); }
    std::filesystem::path node() { return receiver() ? receiverNode() : cableNode(); }
};

INSTANTIATE_TEST_SUITE_P(Paths, SimMouseFirmware, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "Receiver" : "Cable"; });

TEST_P(SimMouseFirmware, RepliesEchoTheCommandWithAChecksum) {
    NodeClient client(node());
    for (std::uint8_t command : {kBegin, kEnd, kLinkQuery}) {
        // The bool passed to single marks the request for the receiver path when that is the node
        // under test.
        const auto reply = client.single(command, receiver());
        ASSERT_TRUE(reply);
        // Byte 0 of each reply is 0x04, and status 0x01 means success.
        EXPECT_EQ((*reply)[0], 0x04);
        EXPECT_EQ((*reply)[3], command);
        EXPECT_EQ((*reply)[7], 0x01);
        EXPECT_TRUE(replyChecksumValid(*reply));
    }
    const auto link = client.single(kLinkQuery, receiver());
    // Byte 8 of the link reply is 0xFF while the mouse is linked; the unlinked test below sees
    // 0x00 there.
    EXPECT_EQ((*link)[8], 0xFF);
}

TEST_P(SimMouseFirmware, InformationBlockInChunksOfThePath) {
    NodeClient client(node());
    // readChunked splits the 34 bytes into chunks the path accepts, so both paths must return the
    // whole block.
    const auto info = client.readChunked(kReadInfo, 0, 34, receiver());
    ASSERT_TRUE(info);
    ASSERT_EQ(info->size(), 34u);
    EXPECT_EQ((*info)[5], 11);                          // keys
    EXPECT_EQ((*info)[6], 16);                          // macro memory, 16 x 128 bytes
    EXPECT_EQ((*info)[9] | ((*info)[10] << 8), 0x3212); // sensor
    EXPECT_EQ((*info)[11], 50);                         // DPI step
    EXPECT_EQ((*info)[14] | ((*info)[15] << 8), 50);    // DPI base
    EXPECT_EQ(hex(*info), sim.command("info mouse"));
    // A chunk longer than the path carries is refused.
    const auto whole = client.exchange(makeRequest(kReadInfo, 34, 0, {}, receiver()));
    ASSERT_TRUE(whole);
    // A single 34-byte chunk fits the cable's limit of 56 bytes but exceeds the receiver's limit
    // of 24, so only the receiver answers 0xFF.
    EXPECT_EQ((*whole)[7], receiver() ? 0xFF : 0x01);
}

TEST_P(SimMouseFirmware, KeyTableHoldsTheFactoryFunctionsInDeviceOrder) {
    NodeClient client(node());
    const auto keys = client.readChunked(kReadKeys, 0, 33, receiver());
    ASSERT_TRUE(keys);
    // The test compares the bytes over the packets with the simulator's own dump of the key table.
    EXPECT_EQ(hex(*keys), "100100100200100400100800101000130300130100130200147802169001a01b00");
    EXPECT_EQ(hex(*keys), sim.command("keys mouse"));
}

TEST_P(SimMouseFirmware, PerformanceBlockRoundTripSharedByBothPaths) {
    NodeClient client(node());
    Bytes block(80);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i * 7 + 3);
    // Writes are accepted only between Begin and End, so the write is bracketed by them.
    ASSERT_TRUE(ok(client.single(kBegin, receiver()), kBegin));
    // The 80 bytes go to address 128 in chunks, and the last status is 0x01.
    EXPECT_EQ(client.writeChunked(kWriteData, 128, block, receiver()), 0x01);
    ASSERT_TRUE(ok(client.single(kEnd, receiver()), kEnd));

    EXPECT_EQ(client.readChunked(kReadData, 128, 80, receiver()), block);
    EXPECT_EQ(sim.command("read mouse 128 80"), hex(block));
    // The other path reaches the same mouse.
    NodeClient other(receiver() ? cableNode() : receiverNode());
    // The other path must carry its own marker flag, the opposite of the one this path uses.
    EXPECT_EQ(other.readChunked(kReadData, 128, 80, !receiver()), block);
}

TEST_P(SimMouseFirmware, KeyTableWriteRoundTrip) {
    NodeClient client(node());
    Bytes keys(33);
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i] = static_cast<std::uint8_t>(0x40 + i);
    ASSERT_TRUE(ok(client.single(kBegin, receiver()), kBegin));
    EXPECT_EQ(client.writeChunked(kWriteKeys, 0, keys, receiver()), 0x01);
    ASSERT_TRUE(ok(client.single(kEnd, receiver()), kEnd));
    EXPECT_EQ(client.readChunked(kReadKeys, 0, 33, receiver()), keys);
}

TEST_P(SimMouseFirmware, BadRequestsAreAnsweredWithStatusFF) {
    NodeClient client(node());
    const bool rx = receiver();
    ASSERT_TRUE(ok(client.single(kBegin, rx), kBegin));
    struct Case {
        const char* what;
        Report request;
    };
    Report badSum = makeRequest(kReadData, 4, 0, {}, rx);
    // Flipping the low bit of byte 1 spoils the stored checksum's low byte.
    badSum[1] ^= 0x01;
    // This request is built without the receiver marker and byte 32 is cleared, so a receiver must
    // reject it.
    Report noMarker = makeRequest(kReadData, 4, 0, {}, false);
    noMarker[32] = 0x00;
    Report markerCounted = makeRequest(kReadData, 4, 0, {}, false);
    {
        // A sum that wrongly includes the marker.
        markerCounted[32] = 0x02;
        // Byte 32 is set to the marker before the sum over bytes 3 to 63 is taken and stored
        // little-endian in bytes 1 and 2. The receiver's sum leaves the marker out, so it sees a
        // mismatch.
        const std::uint16_t sum = sum3to63(markerCounted);
        markerCounted[1] = static_cast<std::uint8_t>(sum & 0xFF);
        markerCounted[2] = static_cast<std::uint8_t>(sum >> 8);
    }
    const std::uint8_t one[1] = {1};
    std::vector<Case> cases = {
        {"bad checksum", badSum},
        {"read past the configuration memory", makeRequest(kReadData, 8, 1020, {}, rx)},
        {"address far out", makeRequest(kReadData, 1, 0xFFFF, {}, rx)},
        {"zero chunk length", makeRequest(kReadData, 0, 0, {}, rx)},
        {"chunk longer than 56", makeRequest(kReadData, 57, 0, {}, rx)},
        {"info past 34 bytes", makeRequest(kReadInfo, 10, 30, {}, rx)},
        {"keys past the table", makeRequest(kReadKeys, 4, 30, {}, rx)},
        {"key bank 1", makeRequest(kWriteKeys, 1, 512, one, rx)},
        {"status past its block", makeRequest(kReadStatus, 6, 14, {}, rx)},
        {"unknown command", makeRequest(0x21, 1, 0, one, rx)},
        {"macro past capacity", makeRequest(kWriteMacros, 1, 2048, one, rx)},
    };
    // These cases exist only on the receiver: the cable neither needs the marker nor limits chunks
    // to 24.
    if (rx) {
        cases.push_back({"missing receiver marker", noMarker});
        cases.push_back({"marker inside the checksum", markerCounted});
        cases.push_back({"chunk longer than 24", makeRequest(kReadData, 25, 0, {}, rx)});
    }
    for (const auto& c : cases) {
        const auto reply = client.exchange(c.request);
        ASSERT_TRUE(reply) << c.what;
        EXPECT_EQ((*reply)[7], 0xFF) << c.what;
        EXPECT_EQ((*reply)[3], c.request[3]) << c.what;
        // Refusals still echo the command and carry a valid checksum.
        EXPECT_TRUE(replyChecksumValid(*reply)) << c.what;
    }
}

TEST_P(SimMouseFirmware, WritesOutsideAConfigurationSessionAreRefused) {
    NodeClient client(node());
    const Bytes data = {1, 2, 3};
    // Before Begin the write is refused with 0xFE, and the memory stays zero.
    EXPECT_EQ(client.writeChunked(kWriteData, 1000, data, receiver()), 0xFE);
    EXPECT_EQ(sim.command("read mouse 1000 3"), "000000");
    ASSERT_TRUE(ok(client.single(kBegin, receiver()), kBegin));
    EXPECT_EQ(client.writeChunked(kWriteData, 1000, data, receiver()), 0x01);
    ASSERT_TRUE(ok(client.single(kEnd, receiver()), kEnd));
    // After End the session is closed again, so the same write is refused while the bytes from the
    // session remain.
    EXPECT_EQ(client.writeChunked(kWriteData, 1000, data, receiver()), 0xFE);
    EXPECT_EQ(sim.command("read mouse 1000 3"), "010203");
}

TEST_P(SimMouseFirmware, StatusBlockFollowsTheControlLine) {
    NodeClient client(node());
    ASSERT_EQ(sim.command("status mouse 55 1"), "ok");
    const auto reply = client.exchange(makeRequest(kReadStatus, 6, 0, {}, receiver()));
    ASSERT_TRUE(ok(reply, kReadStatus));
    // The payload starts at reply byte 8, so bytes 8 to 13 are the six requested status bytes. The
    // first two are the values set on the control line.
    EXPECT_EQ(Bytes(reply->begin() + 8, reply->begin() + 14), (Bytes{55, 1, 0, 0, 0, 0}));
}

TEST_P(SimMouseFirmware, MacroImageIsKeptAndCheckedAtTheEnd) {
    NodeClient client(node());
    const Bytes image = makeImage({3, 5});
    ASSERT_EQ(image.size(), 60u);
    ASSERT_TRUE(ok(client.single(kBegin, receiver()), kBegin));
    EXPECT_EQ(client.writeChunked(kWriteMacros, 0, image, receiver()), 0x01);
    // The macro image is only kept while the session is open; the check needs End to commit it.
    EXPECT_EQ(sim.command("macros mouse check"), "error: not committed with CMD_CONFIG_END");
    EXPECT_TRUE(ok(client.single(kEnd, receiver()), kEnd));
    EXPECT_EQ(sim.command("macros mouse"), hex(image));
    EXPECT_EQ(sim.command("macros mouse check"), "ok");
}

TEST_P(SimMouseFirmware, BrokenImagesAreRefusedAtTheEnd) {
    NodeClient client(node());
    Bytes image = makeImage({2, 2});
    image[18] += 4; // second offset points into the first list
    ASSERT_TRUE(ok(client.single(kBegin, receiver()), kBegin));
    // The writes themselves succeed. The broken offset is only found when End checks the whole
    // image.
    EXPECT_EQ(client.writeChunked(kWriteMacros, 0, image, receiver()), 0x01);
    const auto end = client.single(kEnd, receiver());
    ASSERT_TRUE(end);
    EXPECT_EQ((*end)[7], 0xFF);
    EXPECT_EQ(sim.command("macros mouse check").rfind("error: list 1 at offset", 0), 0u);
}

TEST_P(SimMouseFirmware, FireKeyImageNeedsFourSetsInOrderedChunks) {
    NodeClient client(node());
    const Bytes image = makeImage({6, 12, 18, 6});
    ASSERT_TRUE(ok(client.single(kBegin, receiver()), kBegin));
    EXPECT_EQ(client.writeChunked(kWriteFireKeys, 0, image, receiver()), 0x01);
    EXPECT_TRUE(ok(client.single(kEnd, receiver()), kEnd));
    EXPECT_EQ(sim.command("firekeys mouse check"), "ok");
    EXPECT_EQ(sim.command("firekeys mouse"), hex(image));

    // A chunk that skips ahead is refused; three sets are not a fire-key image.
    ASSERT_TRUE(ok(client.single(kBegin, receiver()), kBegin));
    const std::uint8_t byte[1] = {0};
    // No fire-key bytes have been written in this session, so a chunk at address 100 is out of
    // order.
    const auto skipped = client.exchange(makeRequest(kWriteFireKeys, 1, 100, byte, receiver()));
    EXPECT_EQ((*skipped)[7], 0xFF);
    // A three-list image is written without error, but End refuses it because a fire-key image
    // needs four lists.
    EXPECT_EQ(client.writeChunked(kWriteFireKeys, 0, makeImage({1, 1, 1}), receiver()), 0x01);
    EXPECT_EQ((*client.single(kEnd, receiver()))[7], 0xFF);
    EXPECT_EQ(sim.command("firekeys mouse check"), "error: list count 3, expected 4");
}

// Only the receiver node is plugged here. findNode looks up product 2261, interface 1.
TEST(SimMouseFirmwareReceiver, UnlinkedMouseIsAnsweredWith0xAA) {
    TempRoot root;
    tivrel::sim::Simulator sim;
    ASSERT_TRUE(sim.start(root.path()));
    ASSERT_EQ(sim.command("plug mouse receiver"), "ok");
    NodeClient client(findNode(root.path(), "2261", 1));
    ASSERT_EQ(sim.command("link mouse off"), "ok");
    for (std::uint8_t command : {kBegin, kReadInfo, kReadStatus, kEnd}) {
        const auto reply = client.exchange(
            makeRequest(command, command == kBegin || command == kEnd ? 0 : 6, 0, {}, true));
        ASSERT_TRUE(reply);
        // With the link off, the receiver answers every command with 0xAA in byte 3 instead of
        // echoing the command.
        EXPECT_EQ((*reply)[3], 0xAA) << int(command);
    }
    auto link = client.single(kLinkQuery, true);
    ASSERT_TRUE(link);
    EXPECT_EQ((*link)[3], 0xAA);
    EXPECT_EQ((*link)[8], 0x00);
    EXPECT_EQ((*link)[9], 0x00);

    ASSERT_EQ(sim.command("link mouse on"), "ok");
    link = client.single(kLinkQuery, true);
    EXPECT_EQ((*link)[8], 0xFF);
    // A 24-byte read is the largest chunk the receiver takes, and once relinked it succeeds.
    EXPECT_TRUE(ok(client.exchange(makeRequest(kReadInfo, 24, 0, {}, true)), kReadInfo));
}

} // namespace
