#include "MouseFirmware.h"

#include <algorithm>
#include <array>

namespace tivrel::sim {

namespace {

// Address of the key table in a CMD_WRITE_KEYS request: bank x 512 + offset.
constexpr std::size_t kKeyBankSize = 512;

} // namespace

const MouseFirmware::Rule* MouseFirmware::findRule(std::uint8_t code) {
    static constexpr std::array<Rule, 11> kRules{{
        {command::ConfigBegin, Kind::Begin, Region::None},
        {command::ConfigEnd, Kind::End, Region::None},
        {command::ReadInfo, Kind::Read, Region::Info},
        {command::ReadData, Kind::Read, Region::Config},
        {command::WriteData, Kind::Write, Region::Config},
        {command::ReadKeys, Kind::Read, Region::Keys},
        {command::WriteKeys, Kind::Write, Region::Keys},
        {command::WriteMacros, Kind::Write, Region::Macros},
        {command::WriteFireKeys, Kind::Write, Region::FireKeys},
        {command::ReadStatus, Kind::ReadStatus, Region::Status},
        {command::LinkQuery, Kind::LinkQuery, Region::None},
    }};
    const auto it = std::find_if(kRules.begin(), kRules.end(),
                                 [code](const Rule& rule) { return rule.code == code; });
    return it == kRules.end() ? nullptr : &*it;
}

MouseFirmware::MouseFirmware() {
    reset();
}

void MouseFirmware::reset() {
    m_info = mouse::factoryInfo();
    m_config = mouse::factoryConfig();
    m_keys = mouse::factoryKeys();
    m_status = mouse::factoryStatus();
    m_macros = ImageMemory(mouse::kMacroCapacity);
    m_fireKeys = ImageMemory(mouse::kFireKeyCapacity);
    m_session = false;
    m_commits = 0;
}

bool MouseFirmware::writeConfig(std::size_t address, std::span<const std::uint8_t> bytes) {
    if (address > m_config.size() || bytes.size() > m_config.size() - address)
        return false;
    std::copy(bytes.begin(), bytes.end(), m_config.begin() + static_cast<long>(address));
    return true;
}

void MouseFirmware::setBattery(std::uint8_t percent, std::uint8_t charging) {
    m_status[0] = percent;
    m_status[1] = charging;
}

std::span<std::uint8_t> MouseFirmware::region(Region region) {
    switch (region) {
    case Region::Info:
        return m_info;
    case Region::Config:
        return m_config;
    case Region::Keys:
        return m_keys;
    case Region::Macros:
        return m_macros.bytes;
    case Region::FireKeys:
        return m_fireKeys.bytes;
    case Region::Status:
        return m_status;
    case Region::None:
        break;
    }
    return {};
}

Packet MouseFirmware::answer(const Packet& request, LinkPath path) {
    const bool receiver = path == LinkPath::Receiver;
    Packet reply;
    reply.header = request.header;
    reply.header.reportId = kReportCommand;
    reply.header.status = kStatusOk;

    // The receiver forwards only what carries its marker, and answers for a
    // mouse it cannot reach.
    if (receiver && request.byteAt(kMarkerOffset) != kReceiverMarker) {
        reply.header.status = kStatusFailed;
    } else if (packetChecksum(request, receiver) != request.storedChecksum()) {
        reply.header.status = kStatusFailed;
    } else if (receiver && !m_linked && request.header.command != command::LinkQuery) {
        reply = Packet{};
        reply.header.reportId = kReportCommand;
        reply.header.command = kNotLinked;
    } else if (const Rule* rule = findRule(request.header.command); rule == nullptr) {
        reply.header.status = kStatusFailed;
    } else {
        const std::size_t maxPayload = receiver ? kReceiverPayloadMax : kCablePayloadMax;
        switch (rule->kind) {
        case Kind::Begin:
            m_session = true;
            break;
        case Kind::End:
            reply.header.status = endSession();
            break;
        case Kind::LinkQuery:
            reply.payload[0] = (!receiver || m_linked) ? 0xFF : 0x00;
            break;
        case Kind::Read:
        case Kind::ReadStatus:
            reply.header.status = read(*rule, request, maxPayload, reply);
            break;
        case Kind::Write:
            reply.header.status = write(*rule, request, maxPayload);
            break;
        }
    }
    sealPacket(reply);
    return reply;
}

std::uint8_t MouseFirmware::read(const Rule& rule, const Packet& request, std::size_t maxPayload,
                                 Packet& reply) {
    const std::size_t length = request.header.length;
    const std::size_t address = request.address();
    const auto memory = region(rule.region);
    if (length == 0 || length > maxPayload || address > memory.size() ||
        length > memory.size() - address)
        return kStatusFailed;
    std::copy_n(memory.begin() + static_cast<long>(address), length, reply.payload.begin());
    return kStatusOk;
}

std::uint8_t MouseFirmware::write(const Rule& rule, const Packet& request, std::size_t maxPayload) {
    const std::size_t length = request.header.length;
    std::size_t address = request.address();
    if (length == 0 || length > maxPayload)
        return kStatusFailed;
    if (rule.region == Region::Keys) {
        if (address >= kKeyBankSize) // the mouse has a single bank
            return kStatusFailed;
        address %= kKeyBankSize;
    }
    const auto memory = region(rule.region);
    if (address > memory.size() || length > memory.size() - address)
        return kStatusFailed;
    // Configuration is only taken between CMD_CONFIG_BEGIN and CMD_CONFIG_END.
    if (!m_session)
        return kStatusRefused;
    const std::span<const std::uint8_t> bytes(request.payload.data(), length);
    if (rule.region == Region::Macros)
        return m_macros.write(address, bytes);
    if (rule.region == Region::FireKeys)
        return m_fireKeys.write(address, bytes);
    std::copy(bytes.begin(), bytes.end(), memory.begin() + static_cast<long>(address));
    return kStatusOk;
}

std::uint8_t MouseFirmware::endSession() {
    m_session = false;
    ++m_commits;
    // Both images are checked, even when the first is bad.
    const bool macrosGood = m_macros.commit(std::nullopt);
    const bool fireKeysGood = m_fireKeys.commit(mouse::kFireKeySets);
    return macrosGood && fireKeysGood ? kStatusOk : kStatusFailed;
}

} // namespace tivrel::sim
