// The packet layout, checksum and trace lines of the command channel.

#include "device/CommandChannelPacket.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace tivrel {
namespace {

TEST(CommandChannelPacket, BareCommandHasItsCodeAsChecksum) {
    CommandPacket packet = CommandPacket::Make(CMD_CONFIG_BEGIN);
    packet.UpdateChecksum();
    const auto bytes = packet.Bytes();
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[1], 0x01);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[3], 0x01);
    EXPECT_EQ(packet.Checksum(), 0x0001);
}

TEST(CommandChannelPacket, ChecksumCoversBytesThreeToSixtyThree) {
    CommandPacket packet = CommandPacket::Make(CMD_WRITE_DATA);
    packet.length = 56;
    packet.SetAddress(0x1234);
    std::vector<BYTE> payload(56, 0xFF);
    packet.SetPayload(payload);
    packet.UpdateChecksum();
    // 0x06 + 56 + 0x34 + 0x12 + 56 * 0xFF; the report id and the checksum bytes are left out.
    EXPECT_EQ(packet.Checksum(), 0x06 + 56 + 0x34 + 0x12 + 56 * 0xFF);

    // A stale checksum does not feed into the next one.
    const WORD first = packet.Checksum();
    packet.UpdateChecksum();
    EXPECT_EQ(packet.Checksum(), first);
}

TEST(CommandChannelPacket, AddressesAndPictureOffsets) {
    struct Case {
        bool picture;
        DWORD value;
        BYTE b5, b6, b7;
    };
    const Case cases[] = {
        {false, 0x0000, 0x00, 0x00, 0x00},  {false, 0x1F38, 0x38, 0x1F, 0x00},
        {false, 0x12345, 0x45, 0x23, 0x00}, // truncated to 16 bits
        {true, 30688, 0xE0, 0x77, 0x00},    {true, 0x0ABCDE, 0xDE, 0xBC, 0x0A},
    };
    for (const Case& c : cases) {
        CommandPacket packet = CommandPacket::Make(CMD_WRITE_PICTURE);
        if (c.picture)
            packet.SetPictureOffset(c.value);
        else
            packet.SetAddress(c.value);
        const auto bytes = packet.Bytes();
        EXPECT_EQ(bytes[5], c.b5) << c.value;
        EXPECT_EQ(bytes[6], c.b6) << c.value;
        EXPECT_EQ(bytes[7], c.b7) << c.value;
    }
}

TEST(CommandChannelPacket, FromBytesPadsOrTruncatesToSixtyFourBytes) {
    const std::vector<BYTE> shortRequest = {0x04, 0, 0, 0x1C};
    CommandPacket fromShort = CommandPacket::FromBytes(shortRequest);
    EXPECT_EQ(fromShort.command, 0x1C);
    EXPECT_EQ(fromShort.payload[55], 0);

    std::vector<BYTE> longRequest(80);
    std::iota(longRequest.begin(), longRequest.end(), BYTE{0});
    CommandPacket fromLong = CommandPacket::FromBytes(longRequest);
    EXPECT_EQ(fromLong.Bytes()[63], 63);

    CommandPacket fromNothing = CommandPacket::FromBytes({});
    EXPECT_EQ(fromNothing.reportId, 0);
}

TEST(CommandChannelPacket, SetPayloadTakesAtMostFiftySixBytes) {
    CommandPacket packet = CommandPacket::Make(CMD_WRITE_DATA);
    std::vector<BYTE> data(60, 0xAB);
    packet.SetPayload(data);
    EXPECT_EQ(packet.payload[55], 0xAB);
    EXPECT_EQ(packet.reportId, 0x04); // nothing written past the packet
}

TEST(CommandChannelPacket, TraceLineGroupsFourBytes) {
    std::array<BYTE, 32> bytes{};
    std::iota(bytes.begin(), bytes.end(), BYTE{0});
    bytes[31] = 0xAB;
    EXPECT_EQ(PacketTraceLine(bytes),
              QStringLiteral("00 01 02 03   04 05 06 07   08 09 0a 0b   0c 0d 0e 0f  "
                             "10 11 12 13  14 15 16 17  18 19 1a 1b  1c 1d 1e ab"));
}

} // namespace
} // namespace tivrel
