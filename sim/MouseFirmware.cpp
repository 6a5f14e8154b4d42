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
    info_ = mouse::factoryInfo();
    config_ = mouse::factoryConfig();
    keys_ = mouse::factoryKeys();
    status_ = mouse::factoryStatus();
    macros_ = ImageMemory{};
    macros_.bytes.assign(mouse::kMacroCapacity, 0);
    fireKeys_ = ImageMemory{};
    fireKeys_.bytes.assign(mouse::kFireKeyCapacity, 0);
    session_ = false;
    commits_ = 0;
}

bool MouseFirmware::writeConfig(std::size_t address, std::span<const std::uint8_t> bytes) {
    if (address > config_.size() || bytes.size() > config_.size() - address)
        return false;
    std::copy(bytes.begin(), bytes.end(), config_.begin() + static_cast<long>(address));
    return true;
}

void MouseFirmware::setBattery(std::uint8_t percent, std::uint8_t charging) {
    status_[0] = percent;
    status_[1] = charging;
}

std::span<std::uint8_t> MouseFirmware::region(Region region) {
    switch (region) {
    case Region::Info:
        return info_;
    case Region::Config:
        return config_;
    case Region::Keys:
        return keys_;
    case Region::Macros:
        return macros_.bytes;
    case Region::FireKeys:
        return fireKeys_.bytes;
    case Region::Status:
        return status_;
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
    } else if (receiver && !linked_ && request.header.command != command::LinkQuery) {
        reply = Packet{};
        reply.header.reportId = kReportCommand;
        reply.header.command = kNotLinked;
    } else if (const Rule* rule = findRule(request.header.command); rule == nullptr) {
        reply.header.status = kStatusFailed;
    } else {
        const std::size_t maxPayload = receiver ? kReceiverPayloadMax : kCablePayloadMax;
        switch (rule->kind) {
        case Kind::Begin:
            session_ = true;
            break;
        case Kind::End:
            reply.header.status = endSession();
            break;
        case Kind::LinkQuery:
            reply.payload[0] = (!receiver || linked_) ? 0xFF : 0x00;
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
    if (!session_)
        return kStatusRefused;
    const std::span<const std::uint8_t> bytes(request.payload.data(), length);
    if (rule.region == Region::Macros)
        return writeImage(macros_, address, bytes);
    if (rule.region == Region::FireKeys)
        return writeImage(fireKeys_, address, bytes);
    std::copy(bytes.begin(), bytes.end(), memory.begin() + static_cast<long>(address));
    return kStatusOk;
}

std::uint8_t MouseFirmware::writeImage(ImageMemory& image, std::size_t address,
                                       std::span<const std::uint8_t> bytes) {
    // Images are streamed into flash from offset 0 on; a gap or a jump back
    // other than a restart at 0 is refused.
    if (address == 0) {
        image.written = 0;
    } else if (address != image.written) {
        return kStatusFailed;
    }
    std::copy(bytes.begin(), bytes.end(), image.bytes.begin() + static_cast<long>(address));
    image.written = address + bytes.size();
    image.dirty = true;
    return kStatusOk;
}

std::uint8_t MouseFirmware::endSession() {
    session_ = false;
    ++commits_;
    bool valid = true;
    if (macros_.dirty) {
        macros_.check = checkMemoryImage(macros_.bytes, macros_.written, std::nullopt);
        macros_.dirty = false;
        valid = valid && macros_.check.ok;
    }
    if (fireKeys_.dirty) {
        fireKeys_.check = checkMemoryImage(fireKeys_.bytes, fireKeys_.written, mouse::kFireKeySets);
        fireKeys_.dirty = false;
        valid = valid && fireKeys_.check.ok;
    }
    return valid ? kStatusOk : kStatusFailed;
}

} // namespace tivrel::sim
