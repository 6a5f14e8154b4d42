#include "PadFirmware.h"

#include <algorithm>
#include <array>

namespace tivrel::sim {

namespace {

bool inside(std::size_t address, std::size_t length, std::size_t size) {
    return address <= size && length <= size - address;
}

} // namespace

// What the pad knows; everything else (keys, macros, fire keys, light streams
// and the keyboard's commands) is answered 0xFF, as the mouse answers a command
// it does not have.
const PadFirmware::Rule* PadFirmware::findRule(std::uint8_t code) {
    static constexpr std::array<Rule, 7> kRules{{
        {command::ConfigBegin, Kind::Begin, Region::None},
        {command::ConfigEnd, Kind::End, Region::None},
        {command::ReadInfo, Kind::Read, Region::Info},
        {command::ReadData, Kind::Read, Region::Config},
        {command::WriteData, Kind::Write, Region::Config},
        {command::ReadStatus, Kind::Read, Region::Status},
        {command::LinkQuery, Kind::LinkQuery, Region::None},
    }};
    const auto it = std::find_if(kRules.begin(), kRules.end(),
                                 [code](const Rule& rule) { return rule.code == code; });
    return it == kRules.end() ? nullptr : &*it;
}

PadFirmware::PadFirmware() {
    reset();
}

void PadFirmware::reset() {
    m_info = pad::factoryInfo();
    m_status = pad::factoryStatus();
    m_config = pad::factoryConfig();
    m_session = false;
}

std::size_t PadFirmware::storageOffset(std::size_t address) const {
    if (address >= pad::kLightingOffset && address < pad::kLightingBlockSize)
        return profile() * pad::kRecordSize + address;
    return address;
}

std::optional<std::vector<std::uint8_t>> PadFirmware::readConfig(std::size_t address,
                                                                 std::size_t length) const {
    if (!inside(address, length, m_config.size()))
        return std::nullopt;
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = m_config[storageOffset(address + i)];
    return bytes;
}

bool PadFirmware::writable(std::size_t address, std::span<const std::uint8_t> bytes) const {
    if (!inside(address, bytes.size(), m_config.size()))
        return false;
    return address != 0 || bytes.empty() || bytes[0] < pad::kProfileCount;
}

bool PadFirmware::writeConfig(std::size_t address, std::span<const std::uint8_t> bytes) {
    if (!writable(address, bytes))
        return false;
    // Byte by byte: a profile byte at 0 goes first and chooses where 1-20 land.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        m_config[storageOffset(address + i)] = bytes[i];
    return true;
}

Packet PadFirmware::answer(const Packet& request) {
    Packet reply;
    reply.header = request.header;
    reply.header.reportId = kReportCommand;
    reply.header.status = kStatusOk;

    if (packetChecksum(request, false) != request.storedChecksum()) {
        reply.header.status = kStatusFailed;
    } else if (const Rule* rule = findRule(request.header.command); rule == nullptr) {
        reply.header.status = kStatusFailed;
    } else {
        switch (rule->kind) {
        case Kind::Begin:
            m_session = true;
            break;
        case Kind::End:
            m_session = false;
            break;
        case Kind::LinkQuery:
            reply.payload[0] = 0xFF; // a cable is always linked
            break;
        case Kind::Read:
            reply.header.status = read(rule->region, request, reply);
            break;
        case Kind::Write:
            reply.header.status = write(request);
            break;
        }
    }
    sealPacket(reply);
    return reply;
}

std::uint8_t PadFirmware::read(Region region, const Packet& request, Packet& reply) const {
    const std::size_t length = request.header.length;
    const std::size_t address = request.address();
    if (length == 0 || length > kCablePayloadMax)
        return kStatusFailed;
    std::optional<std::vector<std::uint8_t>> bytes;
    if (region == Region::Config) {
        bytes = readConfig(address, length);
    } else {
        const std::span<const std::uint8_t> block =
            region == Region::Info ? std::span<const std::uint8_t>(m_info) : m_status;
        if (inside(address, length, block.size()))
            bytes.emplace(block.begin() + static_cast<long>(address),
                          block.begin() + static_cast<long>(address + length));
    }
    if (!bytes)
        return kStatusFailed;
    std::copy(bytes->begin(), bytes->end(), reply.payload.begin());
    return kStatusOk;
}

std::uint8_t PadFirmware::write(const Packet& request) {
    const std::size_t length = request.header.length;
    const std::span<const std::uint8_t> bytes(request.payload.data(),
                                              std::min<std::size_t>(length, kCablePayloadMax));
    if (length == 0 || length > kCablePayloadMax || !writable(request.address(), bytes))
        return kStatusFailed;
    // Configuration is only taken between CMD_CONFIG_BEGIN and CMD_CONFIG_END.
    if (!m_session)
        return kStatusRefused;
    writeConfig(request.address(), bytes);
    return kStatusOk;
}

} // namespace tivrel::sim
