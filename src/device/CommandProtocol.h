#pragma once

// Constants of the 64-byte command protocol spoken on a device's command
// collection: command codes, result codes, packet layout, chunk sizes,
// timeouts and pauses. Everything that crosses the wire is named here once.

#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>

namespace tivrel {

// Command codes (packet byte 3).
inline constexpr BYTE CMD_CONFIG_BEGIN = 0x01;
inline constexpr BYTE CMD_CONFIG_END = 0x02;
inline constexpr BYTE CMD_READ_INFO = 0x03;
inline constexpr BYTE CMD_READ_DATA = 0x05;
inline constexpr BYTE CMD_WRITE_DATA = 0x06;
inline constexpr BYTE CMD_READ_KEYS = 0x07;
inline constexpr BYTE CMD_WRITE_KEYS = 0x09;
inline constexpr BYTE CMD_READ_COLORS = 0x0A;
inline constexpr BYTE CMD_WRITE_COLORS = 0x0B;
inline constexpr BYTE CMD_STREAM_COLORS = 0x12;
inline constexpr BYTE CMD_WRITE_MACROS = 0x15;
inline constexpr BYTE CMD_WRITE_FIRE_KEYS = 0x17;
inline constexpr BYTE CMD_READ_STATUS = 0x1A;
inline constexpr BYTE CMD_READ_KEY_MAP = 0x1B;
inline constexpr BYTE CMD_LIGHT_CONTROL = 0x1C;
inline constexpr BYTE CMD_WRITE_PICTURE = 0x21;
inline constexpr BYTE CMD_WRITE_KEYS_2 = 0x27;
inline constexpr BYTE CMD_LINK_QUERY = 0xAA;

// Result codes of Transact and of every command function. Callers compare with CH_OK only.
using ChannelResult = std::int32_t;
inline constexpr ChannelResult CH_OK = 1;
inline constexpr ChannelResult CH_FAIL = 0;
inline constexpr ChannelResult CH_SEND_FAILED = -1;
inline constexpr ChannelResult CH_NO_LINK = -101;
inline constexpr ChannelResult CH_STATUS_FF = -102;
inline constexpr ChannelResult CH_STATUS_FE = -103;
inline constexpr ChannelResult CH_BAD_BANK = -201;

namespace protocol {

// Packet layout.
inline constexpr std::size_t kPacketSize = 64;
inline constexpr BYTE kReportId = 0x04;
inline constexpr std::size_t kChecksumFirstByte = 3; // the sum covers bytes 3 to 63
inline constexpr std::size_t kCommandByte = 3;
inline constexpr std::size_t kStatusByte = 7;
inline constexpr std::size_t kPayloadOffset = 8;
inline constexpr std::size_t kMaxPayload = kPacketSize - kPayloadOffset; // 56

// The receiver routes a packet to the wireless device only when byte 32 carries
// this marker; it is set after the checksum and not covered by it.
inline constexpr std::size_t kReceiverMarkerByte = 32;
inline constexpr BYTE kReceiverMarker = 0x02;

// Reply byte 3 from a receiver whose wireless device is not linked.
inline constexpr BYTE kNoLinkReply = 0xAA;

// Reply status byte values that mean failure.
inline constexpr BYTE kStatusFailFF = 0xFF;
inline constexpr BYTE kStatusFailFE = 0xFE;

// CMD_LINK_QUERY: reply byte 8 or 9 is 0xFF while the device is linked.
inline constexpr BYTE kLinkedFlag = 0xFF;

// Payload bytes per packet. On the receiver path byte 32 carries the marker, so a
// chunk must end before it: 8 + 24 = 32.
inline constexpr BYTE kReceiverChunkSize = 24;
inline constexpr BYTE kCableChunkSize = 56;
static_assert(kPayloadOffset + kReceiverChunkSize <= kReceiverMarkerByte);
static_assert(kPayloadOffset + kCableChunkSize == kPacketSize);

// Key tables.
inline constexpr WORD kMaxBlockLength = 512;
inline constexpr DWORD kKeyBankSize = 512;
inline constexpr std::size_t kInfoBlockSize = 34;

// SelectInterface argument that chooses the receiver path; anything else is the cable.
inline constexpr int kReceiverPathKind = 2;

// Timeouts in milliseconds for the write and each read of one exchange.
inline constexpr DWORD kReceiverTimeoutMs = 5000;
inline constexpr DWORD kCableTimeoutMs = 1000;
inline constexpr DWORD kReceiverFastTimeoutMs = 500;
inline constexpr DWORD kCableFastTimeoutMs = 1000;

// At most this many reads per exchange while looking for the matching reply.
inline constexpr int kMaxReplyReads = 2;

// Pauses the device needs, in milliseconds.
inline constexpr DWORD kConfigEndPauseMs = 10;
inline constexpr DWORD kPictureFirstChunkPauseMs = 500;

} // namespace protocol
} // namespace tivrel
