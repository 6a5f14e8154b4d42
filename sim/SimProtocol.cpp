#include "SimProtocol.h"

#include <algorithm>
#include <cstring>

namespace tivrel::sim {

Packet Packet::fromBytes(std::span<const std::uint8_t> bytes) {
    Packet packet;
    std::array<std::uint8_t, kPacketSize> raw{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), raw.size()), raw.begin());
    std::memcpy(&packet, raw.data(), raw.size());
    return packet;
}

std::array<std::uint8_t, kPacketSize> Packet::toBytes() const {
    std::array<std::uint8_t, kPacketSize> raw{};
    std::memcpy(raw.data(), this, raw.size());
    return raw;
}

std::uint16_t Packet::address() const {
    return static_cast<std::uint16_t>(header.addressLow | (header.addressHigh << 8));
}

std::uint16_t Packet::storedChecksum() const {
    return static_cast<std::uint16_t>(header.checksumLow | (header.checksumHigh << 8));
}

std::uint8_t Packet::byteAt(std::size_t offset) const {
    return toBytes().at(offset);
}

void Packet::setByteAt(std::size_t offset, std::uint8_t value) {
    auto raw = toBytes();
    raw.at(offset) = value;
    *this = fromBytes(raw);
}

std::uint16_t packetChecksum(const Packet& packet, bool withoutMarker) {
    const auto raw = packet.toBytes();
    unsigned sum = 0;
    for (std::size_t i = 3; i < raw.size(); ++i) {
        if (withoutMarker && i == kMarkerOffset)
            continue;
        sum += raw[i];
    }
    return static_cast<std::uint16_t>(sum & 0xFFFF);
}

void sealPacket(Packet& packet) {
    const std::uint16_t sum = packetChecksum(packet, false);
    packet.header.checksumLow = static_cast<std::uint8_t>(sum & 0xFF);
    packet.header.checksumHigh = static_cast<std::uint8_t>(sum >> 8);
}

} // namespace tivrel::sim
