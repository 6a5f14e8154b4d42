#pragma once

// The 64-byte request/reply report of the command collection, and the helpers
// that fill it: header fields, chunk addresses, payload, checksum and the
// hexadecimal trace lines of the diagnostics.

#include "device/CommandProtocol.h"

#include <QString>

#include <array>
#include <cstddef>
#include <span>

namespace tivrel {

#pragma pack(push, 1)
struct CommandPacket {
    BYTE reportId = 0;
    BYTE checksumLow = 0;
    BYTE checksumHigh = 0;
    BYTE command = 0;
    BYTE length = 0;      // chunk length, or the byte count of CMD_READ_STATUS
    BYTE addressLow = 0;  // address or offset, bits 0-7
    BYTE addressHigh = 0; // bits 8-15
    BYTE status = 0;      // request: 0 (CMD_WRITE_PICTURE: offset bits 16-23); reply: status
    std::array<BYTE, protocol::kMaxPayload> payload{};

    // A cleared packet with the report id and the command code.
    static CommandPacket Make(BYTE code);
    static CommandPacket FromBytes(std::span<const BYTE> bytes); // zero-filled or truncated

    void Clear(BYTE code);
    void SetAddress(DWORD address);              // bytes 5, 6, truncated to 16 bits
    void SetPictureOffset(DWORD offset);         // bytes 5, 6, 7, 24 bits
    void SetPayload(std::span<const BYTE> data); // at most 56 bytes from byte 8
    void UpdateChecksum();                       // over bytes 3 to 63, as it stands

    WORD Checksum() const { return static_cast<WORD>(checksumLow | (checksumHigh << 8)); }
    std::span<BYTE, protocol::kPacketSize> Bytes();
    std::span<const BYTE, protocol::kPacketSize> Bytes() const;
};
#pragma pack(pop)
static_assert(sizeof(CommandPacket) == protocol::kPacketSize);
static_assert(offsetof(CommandPacket, command) == protocol::kCommandByte);
static_assert(offsetof(CommandPacket, status) == protocol::kStatusByte);
static_assert(offsetof(CommandPacket, payload) == protocol::kPayloadOffset);

// Sum of bytes 3 to 63 as unsigned bytes, truncated to 16 bits.
WORD PacketChecksum(std::span<const BYTE, protocol::kPacketSize> bytes);

// One trace line of 32 bytes: "xx xx xx xx   xx xx xx xx ..." in the diagnostics' layout.
QString PacketTraceLine(std::span<const BYTE, protocol::kPacketSize / 2> bytes);

} // namespace tivrel
