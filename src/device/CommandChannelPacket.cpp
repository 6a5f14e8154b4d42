/*
 * Builds and reads the 64-byte command report by viewing the packed CommandPacket directly as its
 * bytes. Make and Clear give a zeroed packet holding the report id and the command, and the
 * setters fill address, offset and payload. UpdateChecksum must run after them, since it sums the
 * bytes as they stand at that moment.
 */
#include "device/CommandChannelPacket.h"

#include <algorithm>
#include <cstring>

namespace tivrel {

using namespace protocol;

CommandPacket CommandPacket::Make(BYTE code) {
    CommandPacket packet;
    packet.Clear(code);
    return packet;
}

CommandPacket CommandPacket::FromBytes(std::span<const BYTE> bytes) {
    CommandPacket packet;
    // Copied raw: a short span leaves the rest zero, and the report id is whatever the bytes hold.
    const std::size_t n = std::min(bytes.size(), kPacketSize);
    if (n > 0)
        std::memcpy(packet.Bytes().data(), bytes.data(), n);
    return packet;
}

void CommandPacket::Clear(BYTE code) {
    *this = CommandPacket{};
    reportId = kReportId;
    command = code;
}

void CommandPacket::SetAddress(DWORD address) {
    // Example: 0x12345 gives 0x45 and 0x23; bits 16 and above are dropped.
    addressLow = static_cast<BYTE>(address & 0xFF);
    addressHigh = static_cast<BYTE>((address >> 8) & 0xFF);
}

void CommandPacket::SetPictureOffset(DWORD offset) {
    SetAddress(offset);
    // 0x012345 fills bytes 5 to 7 with 0x45, 0x23 and 0x01.
    status = static_cast<BYTE>((offset >> 16) & 0xFF);
}

void CommandPacket::SetPayload(std::span<const BYTE> data) {
    const std::size_t n = std::min(data.size(), payload.size());
    if (n > 0)
        std::memcpy(payload.data(), data.data(), n);
}

void CommandPacket::UpdateChecksum() {
    const WORD sum = PacketChecksum(Bytes());
    checksumLow = static_cast<BYTE>(sum & 0xFF);
    checksumHigh = static_cast<BYTE>(sum >> 8);
}

std::span<BYTE, kPacketSize> CommandPacket::Bytes() {
    return std::span<BYTE, kPacketSize>(reinterpret_cast<BYTE*>(this), kPacketSize);
}

std::span<const BYTE, kPacketSize> CommandPacket::Bytes() const {
    return std::span<const BYTE, kPacketSize>(reinterpret_cast<const BYTE*>(this), kPacketSize);
}

WORD PacketChecksum(std::span<const BYTE, kPacketSize> bytes) {
    unsigned sum = 0;
    // Starting at byte 3 keeps the report id and the checksum bytes out of the sum; 61 bytes of at
    // most 255 each stay below 16 bits.
    for (std::size_t i = kChecksumFirstByte; i < kPacketSize; ++i)
        sum += bytes[i];
    return static_cast<WORD>(sum & 0xFFFF);
}

QString PacketTraceLine(std::span<const BYTE, kPacketSize / 2> bytes) {
    // Groups of four bytes: three spaces after each of the first three groups, two after the rest.
    static constexpr char kHex[] = "0123456789abcdef";
    QString line;
    line.reserve(110);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // For 32 bytes there are 31 separators: three of three spaces, four of two and 24 single
        // ones, 105 characters in all.
        if (i > 0) {
            if (i % 4 != 0)
                line += QLatin1Char(' ');
            else
                line += QLatin1String(i < 16 ? "   " : "  ");
        }
        line += QLatin1Char(kHex[bytes[i] >> 4]);
        line += QLatin1Char(kHex[bytes[i] & 0x0F]);
    }
    return line;
}

} // namespace tivrel
