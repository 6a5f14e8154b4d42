// Device side of the 64-byte command packet: layout, codes and checksum, as the
// firmware sees them. Kept apart from the program's own protocol code on purpose,
// so that the simulated devices check the host instead of mirroring it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tivrel::sim {

// Report ids of the configuration interface (interface 1).
inline constexpr std::uint8_t kReportKeyboard = 0x01;
inline constexpr std::uint8_t kReportSystem = 0x02;
inline constexpr std::uint8_t kReportConsumer = 0x03;
inline constexpr std::uint8_t kReportCommand = 0x04;

inline constexpr std::size_t kPacketSize = 64;
inline constexpr std::size_t kPayloadOffset = 8;
inline constexpr std::size_t kCablePayloadMax = 56;
// On the receiver byte 32 carries the marker, so a payload ends before it.
inline constexpr std::size_t kReceiverPayloadMax = 24;
inline constexpr std::size_t kMarkerOffset = 32;
inline constexpr std::uint8_t kReceiverMarker = 0x02;

namespace command {
inline constexpr std::uint8_t ConfigBegin = 0x01;
inline constexpr std::uint8_t ConfigEnd = 0x02;
inline constexpr std::uint8_t ReadInfo = 0x03;
inline constexpr std::uint8_t ReadData = 0x05;
inline constexpr std::uint8_t WriteData = 0x06;
inline constexpr std::uint8_t ReadKeys = 0x07;
inline constexpr std::uint8_t WriteKeys = 0x09;
inline constexpr std::uint8_t ReadColors = 0x0A;
inline constexpr std::uint8_t WriteColors = 0x0B;
inline constexpr std::uint8_t StreamColors = 0x12;
inline constexpr std::uint8_t WriteMacros = 0x15;
inline constexpr std::uint8_t WriteFireKeys = 0x17;
inline constexpr std::uint8_t ReadStatus = 0x1A;
inline constexpr std::uint8_t ReadKeyMap = 0x1B;
inline constexpr std::uint8_t LightControl = 0x1C;
inline constexpr std::uint8_t WritePicture = 0x21;
inline constexpr std::uint8_t WriteKeys2 = 0x27;
inline constexpr std::uint8_t LinkQuery = 0xAA;
} // namespace command

// Reply status byte 7.
inline constexpr std::uint8_t kStatusOk = 0x01;
inline constexpr std::uint8_t kStatusFailed = 0xFF;
inline constexpr std::uint8_t kStatusRefused = 0xFE;

// Receiver's reply command byte while the wireless device is out of reach.
inline constexpr std::uint8_t kNotLinked = 0xAA;

// The way a request reached a wireless device: the receiver adds the marker
// rule, the shorter chunks and the link.
enum class LinkPath { Cable, Receiver };

struct PacketHeader {
    std::uint8_t reportId;
    std::uint8_t checksumLow;
    std::uint8_t checksumHigh;
    std::uint8_t command;
    std::uint8_t length;
    std::uint8_t addressLow;
    std::uint8_t addressHigh;
    std::uint8_t status;
};
static_assert(sizeof(PacketHeader) == kPayloadOffset);

struct Packet {
    PacketHeader header{};
    std::array<std::uint8_t, kPacketSize - kPayloadOffset> payload{};

    static Packet fromBytes(std::span<const std::uint8_t> bytes);
    std::array<std::uint8_t, kPacketSize> toBytes() const;

    std::uint16_t address() const;
    std::uint16_t storedChecksum() const;
    std::uint8_t byteAt(std::size_t offset) const;
    void setByteAt(std::size_t offset, std::uint8_t value);
};
static_assert(sizeof(Packet) == kPacketSize);

// Sum of bytes 3..63 as unsigned bytes, truncated to 16 bits. The receiver
// marker is set after the host computed the sum, so it is left out on request.
std::uint16_t packetChecksum(const Packet& packet, bool withoutMarker);

// Stores the sum of bytes 3..63 into bytes 1 and 2 (used for replies).
void sealPacket(Packet& packet);

} // namespace tivrel::sim
