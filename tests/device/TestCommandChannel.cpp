// The command channel against the simulated mouse and a simulated board that
// knows every command: chunking per path, result codes, pauses, reply matching,
// the receiver's link answer and a colour stream running beside commands.

#include "CommandChannelFixture.h"

#include "platform/DebugLog.h"
#include "sim/PacketDevice.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>

namespace tivrel {
namespace {

using channeltest::ChannelRig;
using channeltest::Chunk;
using channeltest::ChunksOf;
using channeltest::Path;

// Byte i is seed + 7i modulo 256: Pattern(3, 9) gives 09 10 17. Since 7 is odd, any 256
// consecutive bytes differ, so a misplaced chunk shows up.
std::vector<BYTE> Pattern(std::size_t size, BYTE seed) {
    std::vector<BYTE> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<BYTE>(seed + i * 7);
    return bytes;
}

// Uses the simulator's own formatting, so results compare directly with its command replies.
std::string Hex(std::span<const BYTE> bytes) {
    return sim::toHex(bytes);
}

// Collects the "tivrel" debug lines while alive.
class DebugCapture {
public:
    // active_ is set before the handler is installed so no early line is lost. Only one capture
    // works at a time: a second one replaces active_, and either destructor clears it. The
    // destructor restores the previous handler and switches the category off again.
    DebugCapture() {
        QLoggingCategory::setFilterRules(QStringLiteral("tivrel.debug=true"));
        active_ = this;
        previous_ = qInstallMessageHandler(&DebugCapture::Handle);
    }
    ~DebugCapture() {
        qInstallMessageHandler(previous_);
        active_ = nullptr;
        QLoggingCategory::setFilterRules(QStringLiteral("tivrel.debug=false"));
    }
    QStringList Lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    // Called on whichever thread logs, hence the lock; the message type is ignored, so every level
    // is collected.
    static void Handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        if (DebugCapture* self = active_) {
            std::lock_guard lock(self->mutex_);
            self->lines_.append(message);
        }
    }
    static inline std::atomic<DebugCapture*> active_{nullptr};
    QtMessageHandler previous_ = nullptr;
    std::mutex mutex_;
    QStringList lines_;
};

// A fresh rig is built for each test and path.
class ChannelOnPath : public ::testing::TestWithParam<Path> {
protected:
    bool Receiver() const { return GetParam() == Path::Receiver; }
    ChannelRig rig;
    CommandChannel& channel = rig.channel;
};

// The generated names end in "cable" or "receiver".
INSTANTIATE_TEST_SUITE_P(Paths, ChannelOnPath, ::testing::Values(Path::Cable, Path::Receiver),
                         [](const auto& param) { return channeltest::PathName(param.param); });

// --- Management ----------------------------------------------------------------------

TEST(CommandChannelSetup, ConstructionAndPathSelection) {
    // A fresh channel reports the cable path but a 24-byte chunk. Selecting kind 2 gives the
    // receiver's 24, and any other kind tried here (0, 1 or 6) gives the cable's 56.
    CommandChannel channel;
    EXPECT_EQ(channel.BlockLength(), 512);
    EXPECT_EQ(channel.ChunkSize(), 24);
    EXPECT_FALSE(channel.IsReceiverPath());
    EXPECT_FALSE(channel.IsOpen());
    EXPECT_FALSE(channel.IsBusy());

    struct Case {
        int kind;
        bool receiver;
        BYTE chunk;
    };
    for (const Case& c : {Case{2, true, 24}, Case{1, false, 56}, Case{0, false, 56},
                          Case{6, false, 56}, Case{2, true, 24}}) {
        channel.SelectInterface(c.kind);
        EXPECT_EQ(channel.IsReceiverPath(), c.receiver) << c.kind;
        EXPECT_EQ(channel.ChunkSize(), c.chunk) << c.kind;
    }
}

TEST(CommandChannelSetup, BlockLengthAboveFiveHundredTwelveIsRefused) {
    CommandChannel channel;
    // The limit 512 is inclusive, and a refused length leaves the previous one in place.
    EXPECT_TRUE(channel.SetBlockLength(45));
    EXPECT_FALSE(channel.SetBlockLength(513));
    EXPECT_EQ(channel.BlockLength(), 45);
    EXPECT_FALSE(channel.SetBlockLength(3 * 255));
    EXPECT_TRUE(channel.SetBlockLength(512));
    EXPECT_EQ(channel.BlockLength(), 512);
}

TEST(CommandChannelSetup, ClosedChannelFailsWithoutTraffic) {
    ChannelRig rig;
    rig.Open("mouse", Path::Cable);
    // The rig opened the device; only the channel's open flag is cleared, so every failure here
    // happens before any packet leaves. Transact still resets the byte count from 77 to 0.
    rig.channel.SetOpen(false);
    std::array<BYTE, 34> info{};
    EXPECT_EQ(rig.channel.ConfigBegin(), CH_FAIL);
    EXPECT_EQ(rig.channel.ReadInfo(info), CH_FAIL);
    CommandPacket reply;
    DWORD read = 77;
    EXPECT_EQ(
        rig.channel.Transact(CommandPacket::Make(CMD_CONFIG_BEGIN).Bytes(), reply.Bytes(), &read),
        CH_FAIL);
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(rig.Requests().empty());
    EXPECT_FALSE(rig.channel.IsBusy());
}

// --- Packets on the wire -------------------------------------------------------------

TEST_P(ChannelOnPath, BareCommandCarriesChecksumAndReceiverMarker) {
    rig.Open("mouse", GetParam());
    EXPECT_EQ(channel.ConfigBegin(), CH_OK);
    const auto sent = rig.Requests();
    ASSERT_EQ(sent.size(), 1u);
    const auto bytes = sent[0].Bytes();
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[1], 0x01);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[3], 0x01);
    EXPECT_EQ(bytes[32], Receiver() ? 0x02 : 0x00);
    // The bytes are summed as ints, so this holds only if every byte from 4 on, apart from the
    // marker at 32, is zero.
    EXPECT_EQ(std::accumulate(bytes.begin() + 4, bytes.end(), 0) - bytes[32], 0);
}

TEST_P(ChannelOnPath, ReadInfoChunksByPath) {
    rig.Open("mouse", GetParam());
    std::array<BYTE, 34> info{};
    ASSERT_EQ(channel.ReadInfo(info), CH_OK);
    EXPECT_EQ(Hex(info), rig.Command("info mouse"));
    const std::vector<Chunk> expected =
        Receiver() ? std::vector<Chunk>{{24, 0}, {10, 24}} : std::vector<Chunk>{{34, 0}};
    EXPECT_EQ(ChunksOf(rig.Requests()), expected);

    std::array<BYTE, 33> tooSmall{};
    // One byte short of the 34 info bytes is refused.
    EXPECT_EQ(channel.ReadInfo(tooSmall), CH_FAIL);
}

TEST_P(ChannelOnPath, KeyTableOfFortyFiveBytesChunksByPath) {
    rig.Open("board", GetParam());
    // The block length bounds key transfers: 45 bytes go out as 24 + 21 on the receiver and as one
    // packet by cable.
    ASSERT_TRUE(channel.SetBlockLength(45));
    const auto table = Pattern(45, 3);
    ASSERT_EQ(channel.WriteKeys(table, 0), CH_OK);
    const std::vector<Chunk> expected =
        Receiver() ? std::vector<Chunk>{{24, 0}, {21, 24}} : std::vector<Chunk>{{45, 0}};
    EXPECT_EQ(ChunksOf(rig.RequestsOf(CMD_WRITE_KEYS)), expected);

    std::vector<BYTE> back(512, 0xEE);
    ASSERT_EQ(channel.ReadKeys(back), CH_OK);
    EXPECT_TRUE(std::equal(table.begin(), table.end(), back.begin()));
    EXPECT_EQ(back[45], 0xEE); // only block length bytes are read
    EXPECT_EQ(ChunksOf(rig.RequestsOf(CMD_READ_KEYS)), expected);

    ASSERT_EQ(channel.WriteSecondKeys(table, 0), CH_OK);
    // The board's second key table keeps its own region, separate from the first.
    const auto& second = rig.Board().Region(CMD_WRITE_KEYS_2);
    EXPECT_TRUE(std::equal(table.begin(), table.end(), second.begin()));

    std::vector<BYTE> map(15);
    ASSERT_EQ(channel.ReadKeyMap(map), CH_OK);
    // The key map's length comes from the caller's 15-byte buffer.
    EXPECT_EQ(rig.RequestsOf(CMD_READ_KEY_MAP).front().length, 15);
}

TEST_P(ChannelOnPath, KeyWriteToAnotherBankSendsNothing) {
    rig.Open("board", GetParam());
    const auto table = Pattern(512, 1);
    // Only bank 0 is accepted, and a refused bank is caught before any packet leaves.
    EXPECT_EQ(channel.WriteKeys(table, 1), CH_BAD_BANK);
    EXPECT_EQ(channel.WriteSecondKeys(table, 1), CH_BAD_BANK);
    EXPECT_EQ(channel.WriteKeys(table, -1), CH_BAD_BANK);
    EXPECT_TRUE(rig.Requests().empty());
}

TEST_P(ChannelOnPath, MouseMemoryAndKeyTableRoundTrip) {
    rig.Open("mouse", GetParam());
    const auto block = Pattern(80, 9);
    const auto keys = Pattern(33, 0x40);
    // The block length limits only the key table; the 80-byte data write beside it is not cut
    // down.
    ASSERT_TRUE(channel.SetBlockLength(33));
    ASSERT_EQ(channel.ConfigBegin(), CH_OK);
    ASSERT_EQ(channel.WriteData(block, 128), CH_OK);
    ASSERT_EQ(channel.WriteKeys(keys, 0), CH_OK);
    ASSERT_EQ(channel.ConfigEnd(), CH_OK);
    EXPECT_EQ(rig.Command("read mouse 128 80"), Hex(block));
    EXPECT_EQ(rig.Command("keys mouse"), Hex(keys));

    std::vector<BYTE> back(80);
    ASSERT_EQ(channel.ReadData(back, 128), CH_OK);
    EXPECT_EQ(back, block);
    // 80 bytes at 128 split as 24 + 24 + 24 + 8 at 128, 152, 176 and 200 on the receiver, and as
    // 56 + 24 at 128 and 184 by cable.
    const std::vector<Chunk> expected =
        Receiver() ? std::vector<Chunk>{{24, 128}, {24, 152}, {24, 176}, {8, 200}}
                   : std::vector<Chunk>{{56, 128}, {24, 184}};
    EXPECT_EQ(ChunksOf(rig.RequestsOf(CMD_READ_DATA)), expected);
    EXPECT_EQ(ChunksOf(rig.RequestsOf(CMD_WRITE_DATA)), expected);
}

TEST_P(ChannelOnPath, EmptyTransferSendsNothing) {
    rig.Open("board", GetParam());
    // Empty spans, and a block length of 0, succeed without sending anything.
    EXPECT_EQ(channel.WriteData({}, 0), CH_OK);
    EXPECT_EQ(channel.StreamColors({}), CH_OK);
    ASSERT_TRUE(channel.SetBlockLength(0));
    EXPECT_EQ(channel.ReadKeys({}), CH_OK);
    EXPECT_TRUE(rig.Requests().empty());
}

TEST_P(ChannelOnPath, ColoursStatusAndLightControl) {
    rig.Open("board", GetParam());
    const auto colours = Pattern(33, 0x11);
    ASSERT_EQ(channel.WriteColors(colours, 2, 512), CH_OK);
    // Bank 2 with a stride of 512 gives offset 1024 = 0x0400, so the high address byte is 0x04.
    EXPECT_EQ(rig.RequestsOf(CMD_WRITE_COLORS).front().addressHigh, 0x04); // 2 x 512
    std::vector<BYTE> back(33);
    ASSERT_EQ(channel.ReadColors(back, 2, 512), CH_OK);
    EXPECT_EQ(back, colours);

    std::array<BYTE, 6> status{};
    ASSERT_EQ(channel.ReadStatus(status, 0), CH_OK);
    // These are the first six of the firmware's 0x50-based status bytes.
    EXPECT_EQ(Hex(status), "505152535455");
    const auto request = rig.RequestsOf(CMD_READ_STATUS);
    ASSERT_EQ(request.size(), 1u);
    EXPECT_EQ(request[0].length, 6);
    std::array<BYTE, 57> tooMany{};
    EXPECT_EQ(channel.ReadStatus(tooMany, 0), CH_FAIL);

    EXPECT_EQ(channel.LightControl(), CH_OK);
    // The board's mutex is needed because the simulator thread updates lightControls.
    std::lock_guard lock(rig.Board().mutex);
    EXPECT_EQ(rig.Board().lightControls, 1u);
}

// --- Pauses ---------------------------------------------------------------------------

TEST_P(ChannelOnPath, ConfigEndPausesTenMilliseconds) {
    rig.Open("mouse", GetParam());
    EXPECT_EQ(channel.ConfigBegin(), CH_OK);
    EXPECT_TRUE(rig.Pauses().empty());
    EXPECT_EQ(channel.ConfigEnd(), CH_OK);
    // ConfigBegin does not pause; ConfigEnd pauses once for 10 ms.
    EXPECT_EQ(rig.Pauses(), std::vector<DWORD>{10});
}

TEST_P(ChannelOnPath, PictureIsChunkedWithOnePauseAfterTheFirstChunk) {
    rig.Open("board", GetParam());
    const auto picture = Pattern(30720, 5);
    ASSERT_EQ(channel.WritePicture(picture), CH_OK);
    const auto sent = rig.RequestsOf(CMD_WRITE_PICTURE);
    // On the receiver, 30720 / 24 gives 1280 chunks. By cable, 548 full chunks of 56 cover 30688
    // bytes and a 32-byte chunk finishes, making 549.
    ASSERT_EQ(sent.size(), Receiver() ? 1280u : 549u);
    EXPECT_EQ(rig.Pauses(), std::vector<DWORD>{500});
    const auto& last = sent.back();
    // The picture offset spans three bytes, with the status byte as bits 16 to 23.
    const int offset = last.addressLow | (last.addressHigh << 8) | (last.status << 16);
    EXPECT_EQ(offset, Receiver() ? 30696 : 30688);
    EXPECT_EQ(last.length, Receiver() ? 24 : 32);
    const auto& memory = rig.Board().Region(CMD_WRITE_PICTURE);
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), memory.begin()));
}

TEST(CommandChannelPicture, OffsetsPastSixtyFourKibibytesUseByteSeven) {
    ChannelRig rig;
    rig.Open("board", Path::Cable);
    const auto picture = Pattern(70000, 2);
    ASSERT_EQ(rig.channel.WritePicture(picture), CH_OK);
    const auto sent = rig.RequestsOf(CMD_WRITE_PICTURE);
    // 70000 / 56 gives 1250 chunks; the last starts at 69944 = 0x11138, so its third offset byte
    // is 0x01.
    EXPECT_EQ(sent.back().status, 0x01);
    const auto& memory = rig.Board().Region(CMD_WRITE_PICTURE);
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), memory.begin()));
    EXPECT_EQ(rig.Pauses(), std::vector<DWORD>{500});
}

// --- Failures -------------------------------------------------------------------------

TEST_P(ChannelOnPath, FailingStatusStopsTheTransferAtThatChunk) {
    struct Case {
        const char* fault;
        ChannelResult expected;
    };
    // Each case builds its own rig so the armed fault and the memory do not carry over. ClearLog
    // runs after ConfigBegin, leaving only the write's requests: the two good chunks and the third
    // that fails, with nothing sent after it.
    for (const Case& c : {Case{"fe", CH_STATUS_FE}, Case{"ff", CH_STATUS_FF}}) {
        ChannelRig local;
        local.Open("mouse", GetParam());
        const std::string before = local.Command("read mouse 256 150");
        ASSERT_EQ(local.channel.ConfigBegin(), CH_OK);
        local.ClearLog();
        ASSERT_EQ(local.Command(std::string("fault mouse ") + c.fault + " 3"), "ok");
        const auto data = Pattern(150, 0x21);
        EXPECT_EQ(local.channel.WriteData(data, 256), c.expected) << c.fault;
        EXPECT_EQ(local.Requests().size(), 3u) << c.fault;

        // The two chunks before the failing one stay written; the rest is untouched.
        const std::size_t chunk = Receiver() ? 24 : 56;
        const std::string after = local.Command("read mouse 256 150");
        // Hex uses two characters per byte, so 4 * chunk characters cover two chunks.
        EXPECT_EQ(after.substr(0, 4 * chunk), Hex(std::span(data).first(2 * chunk))) << c.fault;
        EXPECT_EQ(after.substr(4 * chunk), before.substr(4 * chunk)) << c.fault;
    }
}

TEST_P(ChannelOnPath, SingleCommandReportsFailingStatus) {
    rig.Open("mouse", GetParam());
    // Each fault is armed just before the command it is meant to hit.
    ASSERT_EQ(rig.Command("fault mouse fe"), "ok");
    EXPECT_EQ(channel.ConfigBegin(), CH_STATUS_FE);
    ASSERT_EQ(rig.Command("fault mouse ff"), "ok");
    std::array<BYTE, 6> status{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(channel.ReadStatus(status, 0), CH_STATUS_FF);
    EXPECT_EQ(status[0], 0xEE); // nothing copied from a refused reply
}

TEST(CommandChannelLink, ReceiverWithoutItsDeviceAnswersNoLink) {
    ChannelRig rig;
    rig.Open("mouse", Path::Receiver);
    EXPECT_TRUE(rig.channel.LinkQuery());
    // With the link off, every command except the link query is answered as not linked. Turning it
    // back on restores normal replies.
    ASSERT_EQ(rig.Command("link mouse off"), "ok");
    EXPECT_FALSE(rig.channel.LinkQuery());
    std::array<BYTE, 34> info{};
    EXPECT_EQ(rig.channel.ReadInfo(info), CH_NO_LINK);
    EXPECT_EQ(rig.channel.ConfigBegin(), CH_NO_LINK);
    std::array<BYTE, 6> status{};
    EXPECT_EQ(rig.channel.ReadStatus(status, 0), CH_NO_LINK);
    ASSERT_EQ(rig.Command("link mouse on"), "ok");
    EXPECT_TRUE(rig.channel.LinkQuery());
    EXPECT_EQ(rig.channel.ReadInfo(info), CH_OK);
}

TEST(CommandChannelLink, CableLinkQueryIsTrueWithoutTraffic) {
    ChannelRig rig;
    rig.Open("mouse", Path::Cable);
    // The cable path has no link to ask about, so the answer is given without a packet.
    EXPECT_TRUE(rig.channel.LinkQuery());
    EXPECT_TRUE(rig.Requests().empty());
}

// A reply with another command byte is skipped once; two in a row are a failure, so that
// callers never take another exchange's bytes for their own.
TEST(CommandChannelReplies, MatchingOnTheCommandByte) {
    struct Case {
        std::vector<const char*> faults;
        ChannelResult expected;
    };
    const Case cases[] = {
        {{}, CH_OK},
        {{"stale"}, CH_OK},
        {{"stale", "wrongcmd"}, CH_FAIL},
        {{"wrongcmd"}, CH_FAIL},
        {{"noreply"}, CH_FAIL},
    };
    ChannelRig rig;
    rig.Open("mouse", Path::Cable);
    const std::string expected = rig.Command("read mouse 0 20");
    for (const Case& c : cases) {
        // Cases run one after another on the same rig, each arming its faults just before its
        // read. A failed read must leave the 0xEE fill untouched.
        for (const char* fault : c.faults)
            ASSERT_EQ(rig.Command(std::string("fault mouse ") + fault), "ok");
        std::vector<BYTE> data(20, 0xEE);
        EXPECT_EQ(rig.channel.ReadData(data, 0), c.expected) << c.faults.size();
        if (c.expected == CH_OK)
            EXPECT_EQ(Hex(data), expected);
        else
            EXPECT_EQ(data, std::vector<BYTE>(20, 0xEE)); // nothing taken from a foreign reply
    }
    // The channel is in step again afterwards.
    std::vector<BYTE> data(20);
    EXPECT_EQ(rig.channel.ReadData(data, 0), CH_OK);
    EXPECT_EQ(Hex(data), expected);
}

TEST(CommandChannelReplies, TransactReportsTheReplyAndItsLength) {
    ChannelRig rig;
    rig.Open("mouse", Path::Cable);
    CommandPacket request = CommandPacket::Make(CMD_READ_STATUS);
    request.length = 6;
    request.UpdateChecksum();
    std::array<BYTE, 16> shortReply{};
    DWORD read = 0;
    // The 16-byte buffer takes only part of the reply: read reports 16, byte 3 holds the command,
    // and the payload starts at byte 8. The first 12 hex characters are the six status bytes.
    ASSERT_EQ(rig.channel.Transact(request.Bytes(), shortReply, &read), CH_OK);
    EXPECT_EQ(read, 16u);
    EXPECT_EQ(shortReply[3], CMD_READ_STATUS);
    EXPECT_EQ(Hex(std::span(shortReply).subspan(8, 6)), rig.Command("status mouse").substr(0, 12));
}

TEST(CommandChannelReplies, UnpluggedDeviceCannotBeWritten) {
    ChannelRig rig;
    rig.Open("mouse", Path::Cable);
    ASSERT_EQ(rig.Command("unplug mouse cable"), "ok");
    // Once the node is gone, sending fails before any reply is awaited.
    EXPECT_EQ(rig.channel.ConfigBegin(), CH_SEND_FAILED);
}

TEST(CommandChannelReplies, ShutdownEndsAWaitingExchange) {
    ChannelRig rig;
    rig.Open("mouse", Path::Receiver);
    auto channel = std::make_unique<CommandChannel>();
    // A second channel on the same device does the waiting, so the rig's own channel stays
    // untouched and closes normally at teardown.
    rig.Attach(*channel, Path::Receiver);
    ASSERT_EQ(rig.Command("fault mouse noreply"), "ok");
    std::atomic<ChannelResult> result{CH_OK};
    std::thread worker([&] {
        std::array<BYTE, 6> status{};
        result = channel->ReadStatus(status, 0);
    });
    while (!channel->IsBusy())
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // into the 5 s read
    const auto started = std::chrono::steady_clock::now();
    // Called from this thread while the worker is blocked in its read. The 2 s bound shows the
    // wait ended early and did not run out. Afterwards the channel is closed and refuses further
    // commands.
    channel->Shutdown();
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(result.load(), CH_FAIL);
    EXPECT_FALSE(channel->IsOpen());
    std::array<BYTE, 6> status{};
    EXPECT_EQ(channel->ReadStatus(status, 0), CH_FAIL);
    channel.reset();
}

// --- Fire keys ------------------------------------------------------------------------

// A valid four-list image as the mouse checks it: header, offsets, lists of 4-byte events.
std::vector<BYTE> FireKeyImage() {
    const int counts[] = {3, 2, 2, 1};
    std::vector<BYTE> image(16 + 8);
    std::size_t offset = image.size();
    for (int i = 0; i < 4; ++i) {
        image[16 + 2 * i] = static_cast<BYTE>(offset);
        offset += 4 + 4 * counts[i];
    }
    for (int count : counts) {
        image.insert(image.end(), {static_cast<BYTE>(count), 0, 0, 0});
        for (int e = 0; e < count; ++e)
            image.insert(image.end(), {0x81, static_cast<BYTE>(0x30 + e), 0x0C, 0x5A});
    }
    image[0] = 0xAA;
    image[1] = 0x55;
    image[2] = static_cast<BYTE>(image.size());
    image[4] = 4;
    return image;
}

TEST_P(ChannelOnPath, FireKeysUseThePathChunkSize) {
    rig.Open("mouse", GetParam());
    const auto image = FireKeyImage();
    ASSERT_EQ(image.size(), 72u);
    ASSERT_EQ(channel.ConfigBegin(), CH_OK);
    ASSERT_EQ(channel.WriteFireKeys(image), CH_OK);
    ASSERT_EQ(channel.ConfigEnd(), CH_OK);
    EXPECT_EQ(rig.Command("firekeys mouse"), Hex(image));
    EXPECT_EQ(rig.Command("firekeys mouse check"), "ok");
    // 72 bytes go out as three 24-byte chunks on the receiver, or as 56 + 16 by cable.
    const std::vector<Chunk> expected = Receiver() ? std::vector<Chunk>{{24, 0}, {24, 24}, {24, 48}}
                                                   : std::vector<Chunk>{{56, 0}, {16, 56}};
    EXPECT_EQ(ChunksOf(rig.RequestsOf(CMD_WRITE_FIRE_KEYS)), expected);
}

// --- Debug traces ---------------------------------------------------------------------

TEST(CommandChannelTrace, ExchangesAreTracedOnlyWhenDebugIsOn) {
    ChannelRig rig;
    rig.Open("mouse", Path::Receiver);
    {
        DebugCapture capture;
        ASSERT_EQ(rig.channel.ConfigBegin(), CH_OK);
        const QStringList lines = capture.Lines();
        // One exchange gives six lines. The request label comes first, then the packet's first and
        // last 32 bytes, then the reply label and the reply, whose first byte is the 04 report id;
        // the sixth line is not checked. The packet is rebuilt here because the trace is taken
        // before the receiver marker is added.
        ASSERT_EQ(lines.size(), 6);
        EXPECT_EQ(lines[0], QStringLiteral("命令"));
        // The trace shows the packet as built, before the receiver marker.
        CommandPacket packet = CommandPacket::Make(CMD_CONFIG_BEGIN);
        packet.UpdateChecksum();
        EXPECT_EQ(lines[1], PacketTraceLine(packet.Bytes().first<32>()));
        EXPECT_EQ(lines[2], PacketTraceLine(packet.Bytes().last<32>()));
        EXPECT_EQ(lines[3], QStringLiteral("返回"));
        EXPECT_TRUE(lines[4].startsWith(QStringLiteral("04 ")));
    }
    // Here the handler is in place but the category is off, so no line may arrive.
    DebugCapture quiet; // installs the handler...
    QLoggingCategory::setFilterRules(QStringLiteral("tivrel.debug=false")); // ...category off
    ASSERT_EQ(rig.channel.ConfigBegin(), CH_OK);
    EXPECT_TRUE(quiet.Lines().isEmpty());
}

// --- Colour stream --------------------------------------------------------------------

TEST_P(ChannelOnPath, StreamCarriesTheReceiverMarkerWithoutTraces) {
    rig.Open("board", GetParam());
    DebugCapture capture;
    const auto frame = Pattern(33, 0x61);
    // 33 bytes are two chunks (24 + 9) on the receiver and one chunk by cable. The board stores
    // the stream like a write, in its own region.
    ASSERT_EQ(channel.StreamColors(frame), CH_OK);
    EXPECT_TRUE(capture.Lines().isEmpty());
    const auto sent = rig.RequestsOf(CMD_STREAM_COLORS);
    ASSERT_EQ(sent.size(), Receiver() ? 2u : 1u);
    // Without the marker the receiver would never pass the frame on (by cable,
    // byte 32 is payload).
    if (Receiver()) {
        for (const auto& packet : sent)
            EXPECT_EQ(packet.Bytes()[32], 0x02);
    }
    const auto& memory = rig.Board().Region(CMD_STREAM_COLORS);
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), memory.begin()));
}

TEST(CommandChannelStream, ChunksAreDroppedWhileAnExchangeIsUnderWay) {
    ChannelRig rig;
    rig.Open("board", Path::Cable);
    DebugCapture capture;
    const auto frame = Pattern(150, 0x33); // three chunks
    // A request the device leaves unanswered keeps the channel busy for the read timeout.
    ASSERT_EQ(rig.Command("fault board noreply"), "ok");
    std::vector<BYTE> data(8);
    std::thread command([&] { EXPECT_EQ(rig.channel.ReadData(data, 0), CH_FAIL); });
    while (!rig.channel.IsBusy())
        std::this_thread::yield();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(rig.channel.StreamColors(frame), CH_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    command.join();
    EXPECT_TRUE(rig.RequestsOf(CMD_STREAM_COLORS).empty());
    EXPECT_EQ(capture.Lines().count(QStringLiteral("放弃灯光数据")), 3);

    // Idle again: every chunk goes out.
    EXPECT_EQ(rig.channel.StreamColors(frame), CH_OK);
    EXPECT_EQ(rig.RequestsOf(CMD_STREAM_COLORS).size(), 3u);
    EXPECT_EQ(capture.Lines().count(QStringLiteral("放弃灯光数据")), 3);
}

TEST_P(ChannelOnPath, StreamBesideCommandsNeverMixesReplies) {
    rig.Open("board", GetParam());
    // The slowed replies widen the window in which streamed chunks and command exchanges overlap.
    ASSERT_EQ(rig.Command("fault board latency 1"), "ok");
    const auto memory = Pattern(512, 0x17);
    ASSERT_EQ(channel.WriteData(memory, 0), CH_OK);

    std::atomic<bool> stop{false};
    std::atomic<int> streamFailures{0};
    std::atomic<int> frames{0};
    std::thread stream([&] {
        const auto frame = Pattern(66, 0x70);
        while (!stop.load()) {
            if (channel.StreamColors(frame) != CH_OK)
                ++streamFailures;
            ++frames;
        }
    });
    int commandFailures = 0;
    int wrongData = 0;
    for (int i = 0; i < 40; ++i) {
        // Reads of 30 or 70 bytes take two chunks on either path. Addresses stay below 400, so
        // each read ends inside the 512 bytes written.
        const WORD address = static_cast<WORD>((i * 37) % 400);
        std::vector<BYTE> data(Receiver() ? 30 : 70);
        if (channel.ReadData(data, address) != CH_OK)
            ++commandFailures;
        else if (!std::equal(data.begin(), data.end(), memory.begin() + address))
            ++wrongData;
    }
    stop.store(true);
    stream.join();
    EXPECT_EQ(commandFailures, 0);
    EXPECT_EQ(wrongData, 0);
    EXPECT_EQ(streamFailures.load(), 0);
    EXPECT_GT(frames.load(), 0);
    // Whatever of the stream went out carried the stream's own command byte and bytes.
    for (const auto& packet : rig.RequestsOf(CMD_STREAM_COLORS))
        EXPECT_EQ(packet.payload[0], Pattern(66, 0x70)[packet.addressLow]);
}

} // namespace
} // namespace tivrel
