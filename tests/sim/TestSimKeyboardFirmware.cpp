// The keyboard firmware behind its nodes, spoken to with the packet format alone.

#include "SimTestClient.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <set>

using namespace simtest;
namespace fs = std::filesystem;

namespace {

// Command bytes that makeRequest puts into a request; every reply echoes the command at byte 3 and
// carries its status at byte 7, where 0x01 is accepted and 0xFF refused.
constexpr std::uint8_t kBegin = 0x01, kEnd = 0x02, kReadInfo = 0x03, kReadData = 0x05,
                       kWriteData = 0x06, kReadKeys = 0x07, kWriteKeys = 0x09, kReadColors = 0x0A,
                       kWriteColors = 0x0B, kStreamColors = 0x12, kWriteMacros = 0x15,
                       kReadStatus = 0x1A, kReadKeyMap = 0x1B, kLightControl = 0x1C,
                       kWriteKeys2 = 0x27, kLinkQuery = 0xAA;
// 144 device keys, each with a three-byte function, so a key table is 432 bytes; a profile record
// is 56 bytes (profile 5 starts at 280); one settings read covers 45 bytes; colour banks sit 512
// address units apart, so bank 3 begins at 1536.
constexpr std::size_t kKeys = 144, kTable = 3 * kKeys, kRecord = 56, kBlock = 45, kBank = 512;

using Function = std::array<std::uint8_t, 3>;

// Returns the three bytes of device key k. The table must hold at least 3 * (k + 1) bytes, and
// every caller keeps k below kKeys on a 432-byte table.
Function keyAt(const Bytes& table, std::size_t k) {
    return {table[3 * k], table[3 * k + 1], table[3 * k + 2]};
}

// Returns the first n bytes, or a copy of all of them when n is larger, so head(factory, 9) of a
// 45-byte block yields 9 bytes.
Bytes head(const Bytes& bytes, std::size_t n) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(std::min(n, bytes.size())));
}

// Builds recognisable test data that wraps at 256 through the uint8 cast: pattern(432, 5, 1) gives
// 1, 6, 11, … and index 51 (1 + 255 = 256) becomes 0.
Bytes pattern(std::size_t size, unsigned step, unsigned start) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(start + step * i);
    return bytes;
}

// The page's 170 keys with their factory functions, as the program's factory
// keyboard profile holds them (type << 16 | p1 << 8 | p2).
std::vector<Function> pageFactoryLayout() {
    // If the profile cannot be opened, the empty result makes the 170-entry size check fail the
    // test instead of indexing past the end.
    QFile file(QStringLiteral(TIVREL_SOURCE_DIR "/DefaultData/keyboard.Json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Follows Device[0].KeyList. Qt yields empty values for missing keys or indices, so a
    // malformed profile ends as an empty list rather than throwing.
    const QJsonArray keys = QJsonDocument::fromJson(file.readAll())
                                .object()[QStringLiteral("Device")]
                                .toArray()
                                .at(0)
                                .toObject()[QStringLiteral("KeyList")]
                                .toArray();
    std::vector<Function> layout;
    for (const auto& entry : keys) {
        // Splits the 24-bit value: 0x200000 becomes {0x20, 0x00, 0x00}, which is the placeholder
        // the layout test looks for.
        const auto value = entry.toObject()[QStringLiteral("DefaultAssignment")].toInteger();
        layout.push_back({static_cast<std::uint8_t>(value >> 16),
                          static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
    }
    return layout;
}

// Each test runs twice, with the parameter true for the receiver path and false for the cable.
// SetUp plugs both so a test can check that the other path sees the same keyboard memory.
class SimKeyboard : public SimFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        ASSERT_EQ(sim.command("plug keyboard cable"), "ok");
        ASSERT_EQ(sim.command("plug keyboard receiver"), "ok");
    }
    // The parameter also decides whether makeRequest adds the receiver marker to each request.
    bool rx() const { return GetParam(); }
    // Picks the node by its product string, "2262" for the receiver and "2231" for the cable.
    fs::path node(bool receiver) { return findNode(root.path(), receiver ? "2262" : "2231", 1); }
    fs::path node() { return node(rx()); }

    // Sends exactly one request of the given length, unchunked, so a length over the path's chunk
    // limit reaches the firmware as is.
    std::optional<Bytes> ask(NodeClient& client, std::uint8_t command, std::uint8_t length,
                             std::uint16_t address, const Bytes& payload = {}) {
        return client.exchange(makeRequest(command, length, address, payload, rx()));
    }
    // A chunked write between CMD_CONFIG_BEGIN and CMD_CONFIG_END; the write's status.
    std::uint8_t writeInSession(NodeClient& client, std::uint8_t command, std::uint16_t address,
                                const Bytes& data) {
        // Returns 0 when CMD_CONFIG_BEGIN or CMD_CONFIG_END gets no reply. The firmware never
        // reports success as 0, so a failed session cannot be mistaken for an accepted write.
        if (!client.single(kBegin, rx()))
            return 0;
        const std::uint8_t status = client.writeChunked(command, address, data, rx());
        return client.single(kEnd, rx()) ? status : 0;
    }
};

// Names the instances Receiver and Cable, so a failure shows which path broke.
INSTANTIATE_TEST_SUITE_P(Paths, SimKeyboard, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "Receiver" : "Cable"; });

// readChunked splits the 34-byte block into the path's chunk size (24 bytes on the receiver, 56 on
// the cable), and the result must match the simulator's own dump byte for byte.
TEST_P(SimKeyboard, InformationBlockInChunksOfThePath) {
    NodeClient client(node());
    const auto info = client.readChunked(kReadInfo, 0, 34, rx());
    ASSERT_TRUE(info);
    EXPECT_EQ(hex(*info), sim.command("info keyboard"));
    EXPECT_EQ((*info)[0] | ((*info)[1] << 8), 0x0102); // firmware
    EXPECT_EQ((*info)[2], 0x01);                       // device class: keyboard
    EXPECT_EQ((*info)[3], 8);                          // profiles
    EXPECT_EQ((*info)[5], kKeys);                      // device keys
    EXPECT_EQ((*info)[6], 32);                         // macro memory, 32 x 128 bytes
    EXPECT_EQ((*info)[7], 120);                        // lights
    // A single 34-byte read exceeds the receiver's 24-byte chunk and is refused with 0xFF at byte
    // 7. On the cable it fits within 56, so it is accepted with 0x01.
    const auto whole = ask(client, kReadInfo, 34, 0);
    ASSERT_TRUE(whole);
    EXPECT_EQ((*whole)[7], rx() ? 0xFF : 0x01);
}

// Reads both key tables and the key map in chunks, then checks them against the factory page
// layout from the program's keyboard profile.
TEST_P(SimKeyboard, KeyTablesAndLightsFollowTheKeyboardsOwnOrder) {
    NodeClient client(node());
    const auto keys = client.readChunked(kReadKeys, 0, kTable, rx());
    const auto lights = client.readChunked(kReadKeyMap, 0, kKeys, rx());
    ASSERT_TRUE(keys && lights);
    EXPECT_EQ(hex(*keys), sim.command("keys keyboard"));
    EXPECT_EQ(hex(*lights), sim.command("keymap keyboard"));
    // At the factory, the second key table equals the first.
    EXPECT_EQ(sim.command("keys2 keyboard"), hex(*keys));

    // A page finds a key's device key by its factory function (the first that
    // holds it) and the key's light through the key map.
    const auto layout = pageFactoryLayout();
    // The factory profile must list exactly 170 page keys; an unreadable file gives 0 and stops
    // the test here.
    ASSERT_EQ(layout.size(), 170u);
    // The spare-key function 0x200000, split as pageFactoryLayout splits it.
    const Function placeholder{0x20, 0x00, 0x00};
    std::set<std::size_t> realKeys;
    std::vector<unsigned> lightsInPageOrder;
    for (std::size_t j = 0; j < layout.size(); ++j) {
        SCOPED_TRACE(j);
        std::size_t k = 0;
        // Linear search for the first device key holding the page key's function. k ends at kKeys
        // (144) when no device key has it.
        while (k < kKeys && keyAt(*keys, k) != layout[j])
            ++k;
        if (j == 62 || j == 102) { // K42 and K45: not on this keyboard
            EXPECT_EQ(k, kKeys);
        } else if (layout[j] == placeholder) {
            EXPECT_EQ(k, 120u); // the first spare key, which has no light
            EXPECT_EQ((*lights)[k], 0xFF);
        } else {
            ASSERT_LT(k, kKeys);
            realKeys.insert(k);
            lightsInPageOrder.push_back((*lights)[k]);
        }
    }
    // 120 distinct device keys with 119 as the highest means the real keys fill 0-119 exactly, and
    // the spares begin at 120.
    EXPECT_EQ(realKeys.size(), 120u);
    EXPECT_EQ(*realKeys.rbegin(), 119u);
    // Device keys are ordered by their three bytes; the lights run backwards
    // through the page's order (0-119, each once).
    for (std::size_t k = 1; k < 120; ++k)
        EXPECT_LT(keyAt(*keys, k - 1), keyAt(*keys, k)) << k;
    ASSERT_EQ(lightsInPageOrder.size(), 120u);
    // The lights run in reverse: the first real page key must have light 119 and the 120th light
    // 0.
    for (std::size_t i = 0; i < lightsInPageOrder.size(); ++i)
        EXPECT_EQ(lightsInPageOrder[i], 119 - i) << i;
}

// Settings writes are refused outside a configuration session and kept inside one. Both paths read
// the same memory afterwards.
TEST_P(SimKeyboard, SettingsRoundTripInsideASessionOnly) {
    NodeClient client(node());
    // The first 45 bytes of the settings memory, as the host reads them in chunks.
    const auto factory = client.readChunked(kReadData, 0, kBlock, rx());
    ASSERT_TRUE(factory);
    // Profile 0 in use; wave, brightness 4, speed 2, multicolour, red; report
    // rate 3; frame interval 100 ms.
    EXPECT_EQ(hex(head(*factory, 9)), "000104020001ff0000");
    // Byte 22 holds the report rate, whose valid range is 0-3 according to the control-line
    // errors.
    EXPECT_EQ((*factory)[22], 3);
    // Bytes 42-43 are little-endian: 0x64 | 0x00 << 8 = 100.
    EXPECT_EQ((*factory)[42] | ((*factory)[43] << 8), 100);
    // Profile 5 is the custom effect on colour bank 1.
    EXPECT_EQ(sim.command("read keyboard " + std::to_string(5 * kRecord) + " 2"), "0514");
    EXPECT_EQ(sim.command("read keyboard " + std::to_string(5 * kRecord + 25) + " 1"), "01");

    // Changes bytes 1 and 6, the clock at 35-40 and the low byte of the frame interval. 0xC8 with
    // a high byte of 0 makes 200.
    Bytes block = *factory;
    block[1] = 6;
    block[6] = 0x12;
    // The clock fields are BCD, ordered seconds, minutes, hours, weekday, day, month. Address 35
    // is seconds, 37 hours, 38 weekday and 40 month.
    const Bytes clock = {0x09, 0x07, 0x15, 0x00, 0x05, 0x03}; // 15:07:09 Sunday 5 March
    std::copy(clock.begin(), clock.end(), block.begin() + 35);
    block[42] = 0xC8;
    // Without CMD_CONFIG_BEGIN the write is answered 0xFE and the memory stays at its factory
    // contents.
    EXPECT_EQ(client.writeChunked(kWriteData, 0, block, rx()), 0xFE);
    EXPECT_EQ(sim.command("read keyboard 0 45"), hex(*factory));

    // The same block, now inside an open session, is accepted with 0x01 and survives the session's
    // end.
    ASSERT_TRUE(client.single(kBegin, rx()));
    EXPECT_EQ(sim.command("session keyboard"), "open");
    EXPECT_EQ(client.writeChunked(kWriteData, 0, block, rx()), 0x01);
    ASSERT_TRUE(client.single(kEnd, rx()));
    EXPECT_EQ(sim.command("session keyboard"), "closed");
    EXPECT_EQ(client.readChunked(kReadData, 0, kBlock, rx()), block);
    EXPECT_EQ(sim.command("read keyboard 0 45"), hex(block));
    // The node of the other path reads the same 45 bytes, so both nodes front one settings memory.
    NodeClient other(node(!rx()));
    EXPECT_EQ(other.readChunked(kReadData, 0, kBlock, !rx()), block);
}

// Both key tables need a session, and writing the second table leaves the first untouched.
TEST_P(SimKeyboard, KeyTableWritesAndTheSecondTable) {
    NodeClient client(node());
    const std::string factory = sim.command("keys keyboard");
    const Bytes first = pattern(kTable, 5, 1);
    const Bytes second = pattern(kTable, 3, 7);
    // Outside a session the write is answered 0xFE and the simulator's table keeps its factory
    // contents.
    EXPECT_EQ(client.writeChunked(kWriteKeys, 0, first, rx()), 0xFE);
    EXPECT_EQ(sim.command("keys keyboard"), factory);

    EXPECT_EQ(writeInSession(client, kWriteKeys, 0, first), 0x01);
    EXPECT_EQ(client.readChunked(kReadKeys, 0, kTable, rx()), first);
    // kWriteKeys2 goes to the second table only; the first keeps the pattern written before.
    EXPECT_EQ(writeInSession(client, kWriteKeys2, 0, second), 0x01);
    EXPECT_EQ(sim.command("keys2 keyboard"), hex(second));
    EXPECT_EQ(sim.command("keys keyboard"), hex(first));
    // With a key index, the dump gives that device key's three bytes, here bytes 3-5 of the
    // written pattern.
    EXPECT_EQ(sim.command("keys2 keyboard 1"), hex(Bytes(second.begin() + 3, second.begin() + 6)));
}

// Colour banks and the colour stream are written without any session.
TEST_P(SimKeyboard, ColourBanksAndTheStreamNeedNoSession) {
    NodeClient client(node());
    // Address 2 * 512 = 1024 selects bank 2, and 432 bytes cover all 144 keys.
    const auto bank2 = client.readChunked(kReadColors, 2 * kBank, kTable, rx());
    ASSERT_TRUE(bank2);
    EXPECT_EQ(hex(*bank2), sim.command("colors keyboard 2"));
    // Banks 2 and 3 differ at the factory, so the check below that bank 2 is unchanged means
    // something.
    EXPECT_NE(sim.command("colors keyboard 3"), hex(*bank2));

    // The host writes colours and streams frames outside configuration sessions.
    const Bytes colours = pattern(kTable, 7, 3);
    // Bank 3 starts at 1536. The write is accepted with no session open, and bank 2 keeps its
    // contents.
    EXPECT_EQ(client.writeChunked(kWriteColors, 3 * kBank, colours, rx()), 0x01);
    EXPECT_EQ(client.readChunked(kReadColors, 3 * kBank, kTable, rx()), colours);
    EXPECT_EQ(sim.command("colors keyboard 3"), hex(colours));
    EXPECT_EQ(sim.command("colors keyboard 2"), hex(*bank2));

    // Frames go in the path's chunks, through the receiver with its marker.
    EXPECT_EQ(sim.command("colors keyboard stream"), "none");
    EXPECT_EQ(sim.command("stream keyboard"), "none");
    const Bytes frame = pattern(kTable, 11, 0);
    // The frame goes in the path's chunk size. On the receiver each chunk carries the marker,
    // because rx() is passed on.
    EXPECT_EQ(client.writeChunked(kStreamColors, 0, frame, rx()), 0x01);
    EXPECT_EQ(sim.command("colors keyboard stream"), hex(frame));
    EXPECT_EQ(sim.command("stream keyboard"), hex(frame));
    // Streaming opened no session.
    EXPECT_EQ(sim.command("session keyboard"), "closed");
}

// A streamed frame counts once it is complete. Skipped chunks count as missing, and refused chunks
// count apart.
TEST_P(SimKeyboard, StreamStatisticsCountFramesGapsAndRefusals) {
    NodeClient client(node());
    // Chunk size per path. perFrame is the ceiling of 432 / chunk: 8 on the cable (7 × 56 = 392 <
    // 432) and exactly 18 on the receiver.
    const std::size_t chunk = rx() ? 24 : 56;
    const std::size_t perFrame = (kTable + chunk - 1) / chunk;
    const Bytes frame = pattern(kTable, 5, 1);
    ASSERT_EQ(sim.command("stream keyboard stats"),
              "frames=0 chunks=0 refused=0 missing=0 p50_ms=0.0 p99_ms=0.0 max_ms=0.0");
    // Two complete frames.
    ASSERT_EQ(client.writeChunked(kStreamColors, 0, frame, rx()), 0x01);
    ASSERT_EQ(client.writeChunked(kStreamColors, 0, frame, rx()), 0x01);

    // A frame whose second chunk never comes and whose third is refused by a fault:
    // the rest of it is missing when the next frame begins.
    const auto send = [&](std::size_t offset) {
        const std::size_t length = std::min(chunk, kTable - offset);
        return client.exchange(makeRequest(
            kStreamColors, static_cast<std::uint8_t>(length), static_cast<std::uint16_t>(offset),
            std::span<const std::uint8_t>(frame.data() + offset, length), rx()));
    };
    // The third frame: its chunk 0 goes through, its chunk 1 is never sent, and chunk 2 goes after
    // the fault is armed.
    ASSERT_TRUE(send(0));
    ASSERT_EQ(sim.command("fault keyboard ff"), "ok");
    const auto refused = send(2 * chunk);
    ASSERT_TRUE(refused);
    // The armed fault makes the firmware answer this chunk with 0xFF.
    EXPECT_EQ((*refused)[7], 0xFF);
    // A fourth, complete frame starts again at offset 0, which closes the broken third frame.
    ASSERT_EQ(client.writeChunked(kStreamColors, 0, frame, rx()), 0x01);

    const std::string stats = sim.command("stream keyboard stats");
    // Three complete frames plus chunk 0 and the refused chunk 2 of the broken one: 26 chunks on
    // the cable, 56 on the receiver.
    const std::size_t chunks = 3 * perFrame + 2;
    // Chunk 1 plus chunks 3 to perFrame-1, so 6 on the cable and 16 on the receiver. The refused
    // chunk counts as refused, not as missing.
    const std::size_t missing = 1 + (perFrame - 3);
    // Only the counters are compared, because the latency fields after " p50" depend on timing.
    EXPECT_EQ(stats.substr(0, stats.find(" p50")),
              "frames=3 chunks=" + std::to_string(chunks) + " refused=1 missing=" +
                  std::to_string(missing));
    // An unmarked chunk never passes the receiver.
    if (rx()) {
        // Built without the marker, so on the receiver path the chunk is refused with 0xFF.
        const auto unmarked = client.exchange(makeRequest(kStreamColors, 3, 0, Bytes{1, 2, 3}, false));
        ASSERT_TRUE(unmarked);
        EXPECT_EQ((*unmarked)[7], 0xFF);
    }
    // Clearing resets the counters but keeps the last frame.
    EXPECT_EQ(sim.command("stream keyboard clear"), "ok");
    EXPECT_EQ(sim.command("stream keyboard stats").substr(0, 9), "frames=0 ");
    EXPECT_EQ(sim.command("stream keyboard"), hex(frame)) << "clearing keeps the frame";
    // Any argument other than nothing, stats or clear is an error.
    EXPECT_EQ(sim.command("stream keyboard often"), "error: expected nothing, stats or clear");
}

// Every malformed or out-of-range request must get a reply with its command echoed, status 0xFF
// and a valid checksum.
TEST_P(SimKeyboard, BadRequestsAreAnsweredWithStatusFF) {
    NodeClient client(node());
    const bool receiver = rx();
    // A session is open, so write cases fail on their address or length, not on a missing session.
    ASSERT_TRUE(client.single(kBegin, receiver));
    struct Case {
        const char* what;
        Report request;
    };
    // The checksum sits little-endian at bytes 1-2, and flipping one bit of its low byte makes it
    // wrong.
    Report badSum = makeRequest(kReadData, 4, 0, {}, receiver);
    badSum[1] ^= 0x01;
    // A request built without the marker, refused only on the receiver.
    Report noMarker = makeRequest(kReadData, 4, 0, {}, false);
    // Puts marker 0x02 at byte 32 and recomputes the checksum so that it covers the marker. The
    // receiver must refuse this form.
    Report markerCounted = makeRequest(kReadData, 4, 0, {}, false);
    markerCounted[32] = 0x02;
    const std::uint16_t sum = sum3to63(markerCounted);
    markerCounted[1] = static_cast<std::uint8_t>(sum & 0xFF);
    markerCounted[2] = static_cast<std::uint8_t>(sum >> 8);
    // Stream requests with marker 0x01 at byte 32, or with none, must also be refused by the
    // receiver.
    Report streamOtherMarker = makeRequest(kStreamColors, 3, 0, Bytes{1, 2, 3}, false);
    streamOtherMarker[32] = 0x01;
    Report streamNoMarker = makeRequest(kStreamColors, 3, 0, Bytes{1, 2, 3}, false);
    const Bytes one = {1};
    // Each case oversteps a limit by a little. Settings 440 + 9 = 449 > 448, info 30 + 10 = 40 >
    // 34, keys 429 + 4 = 433 > 432, key map 143 + 2 = 145 > 144, colours 8 × 512 − 3 + 6 runs past
    // bank 7, macros at 4096 = 32 × 128. Commands 0x17 and 0x21 are not accepted.
    std::vector<Case> cases = {
        {"bad checksum", badSum},
        {"fire keys", makeRequest(0x17, 1, 0, one, receiver)},
        {"picture", makeRequest(0x21, 1, 0, one, receiver)},
        {"zero chunk length", makeRequest(kReadData, 0, 0, {}, receiver)},
        {"chunk longer than 56", makeRequest(kReadData, 57, 0, {}, receiver)},
        {"settings past the memory", makeRequest(kReadData, 9, 440, {}, receiver)},
        {"info past 34 bytes", makeRequest(kReadInfo, 10, 30, {}, receiver)},
        {"keys past the table", makeRequest(kReadKeys, 4, kTable - 3, {}, receiver)},
        {"key map past the keys", makeRequest(kReadKeyMap, 2, kKeys - 1, {}, receiver)},
        {"key bank 1", makeRequest(kWriteKeys, 1, 512, one, receiver)},
        {"second key table bank 1", makeRequest(kWriteKeys2, 1, 512, one, receiver)},
        {"colours past the banks", makeRequest(kReadColors, 6, 8 * kBank - 3, {}, receiver)},
        {"stream past the frame", makeRequest(kStreamColors, 6, kTable - 3, {}, receiver)},
        {"status past its block", makeRequest(kReadStatus, 6, 14, {}, receiver)},
        {"macro past capacity", makeRequest(kWriteMacros, 1, 4096, one, receiver)},
    };
    // These limits hold only on the receiver path. The cable accepts requests without a marker and
    // chunks up to 56 bytes.
    if (receiver) {
        cases.push_back({"missing receiver marker", noMarker});
        cases.push_back({"marker inside the checksum", markerCounted});
        cases.push_back({"stream with another marker", streamOtherMarker});
        cases.push_back({"stream without the marker", streamNoMarker});
        cases.push_back({"chunk longer than 24", makeRequest(kReadData, 25, 0, {}, true)});
    }
    for (const auto& c : cases) {
        const auto reply = client.exchange(c.request);
        ASSERT_TRUE(reply) << c.what;
        // Even refusals echo the command byte, so the host can match a reply to its request.
        EXPECT_EQ((*reply)[3], c.request[3]) << c.what;
        EXPECT_EQ((*reply)[7], 0xFF) << c.what;
        EXPECT_TRUE(replyChecksumValid(*reply)) << c.what;
    }
}

// A macro image is written in a session, and its structure is checked only when the session ends.
TEST_P(SimKeyboard, MacroImagesAreCheckedAtTheEnd) {
    NodeClient client(node());
    const Bytes image = makeImage({3, 5});
    // Outside a session the image is refused with 0xFE and nothing is stored.
    EXPECT_EQ(client.writeChunked(kWriteMacros, 0, image, rx()), 0xFE);
    EXPECT_EQ(sim.command("macros keyboard"), "none");
    EXPECT_EQ(writeInSession(client, kWriteMacros, 0, image), 0x01);
    EXPECT_EQ(sim.command("macros keyboard"), hex(image));
    EXPECT_EQ(sim.command("macros keyboard check"), "ok");

    Bytes broken = makeImage({2, 2});
    broken[18] += 4; // second offset points into the first list
    ASSERT_TRUE(client.single(kBegin, rx()));
    // The broken image is accepted chunk by chunk with 0x01. The check happens at CMD_CONFIG_END,
    // which answers 0xFF.
    EXPECT_EQ(client.writeChunked(kWriteMacros, 0, broken, rx()), 0x01);
    const auto end = client.single(kEnd, rx());
    ASSERT_TRUE(end);
    EXPECT_EQ((*end)[7], 0xFF);
    // rfind with position 0 tests that the check's message starts with the expected prefix.
    EXPECT_EQ(sim.command("macros keyboard check").rfind("error: list 1 at offset", 0), 0u);
}

// Status data starts at reply byte 8, after the header.
TEST_P(SimKeyboard, StatusAndLightControl) {
    NodeClient client(node());
    auto status = ask(client, kReadStatus, 6, 0);
    ASSERT_TRUE(status);
    // The factory status starts with 0x5A.
    EXPECT_EQ(hex(Bytes(status->begin() + 8, status->begin() + 14)), "5a0000000000");
    ASSERT_EQ(sim.command("status keyboard 40 1"), "ok");
    status = ask(client, kReadStatus, 6, 0);
    // The control line sets the first two status bytes: 40 becomes 0x28, and 1 becomes 0x01.
    EXPECT_EQ(hex(Bytes(status->begin() + 8, status->begin() + 14)), "280100000000");

    // A single light-control command is accepted, and the simulator then reports the setting as 1.
    const auto control = client.single(kLightControl, rx());
    ASSERT_TRUE(control);
    EXPECT_EQ((*control)[7], 0x01);
    EXPECT_EQ(sim.command("lightcontrol keyboard"), "1");
}

// --- Plugging, links and the control line -------------------------------------------------

class SimKeyboardPlug : public SimFixture {
protected:
    // The device id list the simulator writes at the root; a plugged keyboard path appears there
    // as a JSON entry.
    std::string idsList() { return readText(root.path() / "DeviceIds.json"); }
    // Resolves the hidraw device link and goes two directories up to the USB device holding
    // idVendor.
    fs::path usbDir(const fs::path& node) {
        return fs::canonical(root.path() / "sys/class/hidraw" / node.filename() / "device")
            .parent_path()
            .parent_path();
    }
};

// Plugging the cable with noids gives the keyboard zero ids, drops its cable entry from the list
// and still lets the firmware answer.
TEST_F(SimKeyboardPlug, NoIdsByCableLeavesTheKeyboardOutOfTheList) {
    const std::string cableEntry = R"({"device": "keyboard", "id": "320f:2231")";
    const std::string receiverEntry = R"({"device": "keyboard-receiver", "id": "320f:2262")";
    ASSERT_NE(idsList().find(cableEntry), std::string::npos);

    ASSERT_EQ(sim.command("plug keyboard cable noids"), "ok");
    const fs::path node = findNode(root.path(), "0000", 1);
    ASSERT_FALSE(node.empty());
    // Both the USB vendor id and the HID_ID in uevent are zero.
    EXPECT_EQ(readText(usbDir(node) / "idVendor"), "0000\n");
    const fs::path hidDir =
        fs::canonical(root.path() / "sys/class/hidraw" / node.filename() / "device");
    EXPECT_NE(readText(hidDir / "uevent").find("HID_ID=0003:00000000:00000000\n"),
              std::string::npos);
    EXPECT_EQ(idsList().find(cableEntry), std::string::npos);
    EXPECT_NE(idsList().find(receiverEntry), std::string::npos);
    NodeClient client(node);
    // A plain cable request, unmarked and 34 bytes long in one piece. The key count sits at data
    // offset 5, i.e. reply byte 13.
    const auto info = client.exchange(makeRequest(kReadInfo, 34, 0, {}, false));
    ASSERT_TRUE(info);
    EXPECT_EQ((*info)[8 + 5], kKeys);

    // Unplugging and plugging again without noids restores the ids and the list entry.
    ASSERT_EQ(sim.command("unplug keyboard cable"), "ok");
    ASSERT_EQ(sim.command("plug keyboard cable"), "ok");
    EXPECT_EQ(readText(usbDir(findNode(root.path(), "2231", 1)) / "idVendor"), "320f\n");
    EXPECT_NE(idsList().find(cableEntry), std::string::npos);

    // noids is valid only with the cable, and only the keyboard accepts it.
    EXPECT_EQ(sim.command("plug keyboard receiver noids"),
              "error: expected cable|receiver, or cable noids");
    EXPECT_EQ(sim.command("plug mouse cable noids"), "error: expected cable|receiver");
}

// The third top collection is the Consumer usage page with report 3, and the fourth a vendor page
// with report 4.
TEST_F(SimKeyboardPlug, EventCodesIncludeTheProfileCodes) {
    ASSERT_EQ(sim.command("plug keyboard cable"), "ok");
    ASSERT_EQ(sim.command("plug keyboard receiver"), "ok");
    const fs::path node = findNode(root.path(), "2231", 1);
    const fs::path hidDir =
        fs::canonical(root.path() / "sys/class/hidraw" / node.filename() / "device");
    const auto collections = topCollections(readText(hidDir / "report_descriptor"));
    ASSERT_EQ(collections.size(), 4u);
    EXPECT_EQ(collections[2].usagePage, 0x000Cu);
    EXPECT_EQ(collections[2].reportId, 3u);
    // A host drops array values above the logical maximum.
    EXPECT_GE(collections[2].logicalMax, 0x11FFu);
    EXPECT_EQ(collections[3].usagePage, 0xFF1Cu);
    EXPECT_EQ(collections[3].reportId, 4u);

    NodeClient cable(node), receiver(findNode(root.path(), "2262", 1));
    ASSERT_EQ(sim.command("event keyboard cable 0x1123"), "ok");
    // The event code arrives as report 3 with the value little-endian: 0x1123 becomes 23 11.
    EXPECT_EQ(cable.read(2000), (Bytes{0x03, 0x23, 0x11}));
    ASSERT_EQ(sim.command("event keyboard receiver 0x0402"), "ok");
    EXPECT_EQ(receiver.read(2000), (Bytes{0x03, 0x02, 0x04}));
}

// With the link off, the receiver answers any forwarded command with 0xAA in the command byte.
TEST_F(SimKeyboardPlug, ReceiverAnswers0xAAWhileTheKeyboardIsOutOfReach) {
    ASSERT_EQ(sim.command("plug keyboard receiver"), "ok");
    NodeClient client(findNode(root.path(), "2262", 1));
    ASSERT_EQ(sim.command("link keyboard off"), "ok");
    for (std::uint8_t command : {kBegin, kReadInfo, kReadKeys, kStreamColors}) {
        const auto reply = client.exchange(makeRequest(command, 6, 0, {}, true));
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)[3], 0xAA) << int(command);
    }
    // The link query reports 0x00 at byte 8 while unlinked and 0xFF once linked. Events through
    // the receiver are refused while unlinked.
    auto link = client.single(kLinkQuery, true);
    ASSERT_TRUE(link);
    EXPECT_EQ((*link)[8], 0x00);
    EXPECT_EQ(sim.command("event keyboard receiver 0x0401"),
              "error: keyboard is not linked to the receiver");

    ASSERT_EQ(sim.command("link keyboard on"), "ok");
    link = client.single(kLinkQuery, true);
    EXPECT_EQ((*link)[8], 0xFF);
    EXPECT_EQ(sim.command("event keyboard receiver 0x0401"), "ok");
}

// With a session open, each write that breaks a field's rule is refused with 0xFF, and none of
// them changes the 448-byte memory.
TEST_F(SimKeyboardPlug, SettingsTheKeyboardRefuses) {
    ASSERT_EQ(sim.command("plug keyboard cable"), "ok");
    NodeClient client(findNode(root.path(), "2231", 1));
    ASSERT_TRUE(client.single(kBegin, false));
    struct Case {
        const char* what;
        std::uint16_t address;
        Bytes bytes;
    };
    // Values the firmware refuses include 59 decimal (0x3B is not BCD), hours 0x24, weekday 7,
    // month 0x13, report rate 4, profile 8, minutes 0x60 at record 1's clock (56 + 36 = 92), and
    // 440 + 9 > 448.
    const Case cases[] = {
        {"profile 8 at address 0", 0, {8}}, {"seconds in decimal", 35, {59}},
        {"hours 24", 37, {0x24}},           {"weekday 7", 38, {7}},
        {"month 13", 40, {0x13}},           {"another record's minutes", kRecord + 36, {0x60}},
        {"report rate 4", 22, {4}},         {"past the memory", 440, Bytes(9, 0)},
    };
    // The whole 448-byte memory is compared, so a partial write by a refused case would show.
    const std::string before = sim.command("read keyboard 0 448");
    for (const Case& c : cases) {
        const auto reply = client.exchange(makeRequest(
            kWriteData, static_cast<std::uint8_t>(c.bytes.size()), c.address, c.bytes, false));
        ASSERT_TRUE(reply) << c.what;
        EXPECT_EQ((*reply)[7], 0xFF) << c.what;
    }
    EXPECT_EQ(sim.command("read keyboard 0 448"), before);
    // The upper bounds of each clock field, seconds 59 through month 12, are accepted.
    const Bytes latest = {0x59, 0x59, 0x23, 0x06, 0x31, 0x12};
    EXPECT_EQ(client.writeChunked(kWriteData, 35, latest, false), 0x01);
}

// The key count set on the control line drives the info block and the sizes of the key tables.
TEST_F(SimKeyboardPlug, KeyCountFromTheControlLine) {
    ASSERT_EQ(sim.command("plug keyboard cable"), "ok");
    NodeClient client(findNode(root.path(), "2231", 1));
    // More keys than a host's 512-byte tables hold: the tables still follow.
    ASSERT_EQ(sim.command("info keyboard keys 171"), "ok");
    const auto info = client.readChunked(kReadInfo, 0, 34, false);
    ASSERT_TRUE(info);
    EXPECT_EQ((*info)[5], 171);
    const auto keys = client.readChunked(kReadKeys, 0, 3 * 171, false);
    ASSERT_TRUE(keys);
    // Key 170 has the spare function 0x200000, and its light (hex characters 340-341 of the key
    // map) is 0xFF.
    EXPECT_EQ(hex(Bytes(keys->end() - 3, keys->end())), "200000");
    EXPECT_EQ(sim.command("keymap keyboard").substr(2 * 170), "ff");

    // With 100 keys the table is 300 bytes: a 301-byte read is refused with 0xFF, and the dump is
    // 600 hex characters.
    ASSERT_EQ(sim.command("info keyboard keys 100"), "ok");
    std::uint8_t status = 0;
    EXPECT_FALSE(client.readChunked(kReadKeys, 0, 301, false, &status));
    EXPECT_EQ(status, 0xFF);
    EXPECT_EQ(sim.command("keys keyboard").size(), 600u);
    ASSERT_EQ(sim.command("reset keyboard"), "ok");
    // Reset brings the count back to 144, which is 0x90 at hex characters 10-11 (info byte 5).
    EXPECT_EQ(sim.command("info keyboard").substr(10, 2), "90");
}

// Snapshots the factory state, changes settings, keys, colours, stream, key map, session and link,
// and expects reset to undo them all.
TEST_F(SimKeyboardPlug, ResetRestoresTheFactoryState) {
    ASSERT_EQ(sim.command("plug keyboard cable"), "ok");
    NodeClient client(findNode(root.path(), "2231", 1));
    const std::string settings = sim.command("read keyboard 0 448");
    const std::string keys = sim.command("keys keyboard");
    const std::string bank0 = sim.command("colors keyboard 0");
    const std::string keyMap = sim.command("keymap keyboard");
    ASSERT_TRUE(client.single(kBegin, false));
    ASSERT_EQ(client.writeChunked(kWriteKeys, 0, pattern(kTable, 1, 0), false), 0x01);
    ASSERT_EQ(client.writeChunked(kWriteColors, 0, pattern(kTable, 1, 0), false), 0x01);
    ASSERT_EQ(client.writeChunked(kStreamColors, 0, Bytes{1, 2, 3}, false), 0x01);
    // Control-line writes take an address and hex bytes; this sets byte 0, the profile in use, to
    // 3.
    ASSERT_EQ(sim.command("write keyboard 0 03"), "ok");
    ASSERT_EQ(sim.command("keymap keyboard 0 200"), "ok");
    // The link is turned off before reset, so the link query afterwards shows that reset turns it
    // back on.
    ASSERT_EQ(sim.command("link keyboard off"), "ok");

    ASSERT_EQ(sim.command("reset keyboard"), "ok");
    EXPECT_EQ(sim.command("read keyboard 0 448"), settings);
    EXPECT_EQ(sim.command("keys keyboard"), keys);
    EXPECT_EQ(sim.command("colors keyboard 0"), bank0);
    EXPECT_EQ(sim.command("colors keyboard stream"), "none");
    EXPECT_EQ(sim.command("keymap keyboard"), keyMap);
    EXPECT_EQ(sim.command("session keyboard"), "closed");
    ASSERT_EQ(sim.command("plug keyboard receiver"), "ok");
    NodeClient receiver(findNode(root.path(), "2262", 1));
    const auto link = receiver.single(kLinkQuery, true);
    ASSERT_TRUE(link);
    EXPECT_EQ((*link)[8], 0xFF);
}

// Each control line and its exact reply. The last two are valid queries: device key 0's function,
// and the 16 status bytes.
TEST_F(SimKeyboardPlug, ControlLineErrors) {
    struct Case {
        const char* line;
        const char* reply;
    };
    const Case cases[] = {
        {"info keyboard keys 0", "error: expected nothing or keys N (1-255)"},
        {"info keyboard keys 256", "error: expected nothing or keys N (1-255)"},
        {"read keyboard 440 9", "error: outside the settings memory of 448 bytes"},
        {"write keyboard 0 08", "error: byte 0 is the profile in use (0-7)"},
        {"write keyboard 35 3b", "error: address 35: seconds 3b is not BCD 00-59"},
        {"write keyboard 22 04", "error: address 22: report rate 04 is not 00-03"},
        {"write keyboard 447 0000", "error: outside the settings memory of 448 bytes"},
        {"keys keyboard 144", "error: expected nothing or a device key 0-143"},
        {"keymap keyboard 144 1", "error: expected nothing or KEY (0-143) LIGHT (0-255)"},
        {"colors keyboard 8", "error: expected a bank 0-7 or stream"},
        {"event keyboard cable 0x0401", "error: keyboard cable is not plugged"},
        {"link keyboard maybe", "error: expected on or off"},
        {"session keyboard now", "error: no arguments expected"},
        {"keys keyboard 0", "200004"},
        {"status keyboard", "5a000000000000000000000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sim.command(c.line), c.reply) << c.line;
}

} // namespace
