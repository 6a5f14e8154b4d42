/*
 * Holds the simulated keyboard's memories and turns each request packet into a sealed reply.
 * answer checks the receiver marker, the checksum and the link, looks the command code up in a
 * fixed rule table, and dispatches to read, write or the session, link and light-control cases.
 * read and write reach every memory through region(), which gives a span over the live buffer.
 * Writes whose rule needs a session are refused until a begin packet sets m_session; the end
 * packet clears it and commits the macro image. setKeyCount keeps the key tables, key map, stream
 * frame and info byte 5 in step.
 */
#include "KeyboardFirmware.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace tivrel::sim {

namespace {

using namespace keyboard;

// Address of a key table in a write request: bank x 512 + offset.
constexpr std::size_t kKeyBankSize = 512;

// Tests address <= size first so that size - address cannot wrap, and never forms address +
// length, which a huge length could overflow; e.g. size 448, address 440 passes with length 8 and
// fails with length 9.
bool inside(std::size_t address, std::size_t length, std::size_t size) {
    return address <= size && length <= size - address;
}

// Fields of a settings block whose values the keyboard checks: its clock
// counts in BCD, and it has four report rates.
struct CheckedField {
    std::size_t offset;
    const char* name;
    // Compared against the raw byte, so for BCD fields 0x59 stands for 59.
    std::uint8_t highest;
    bool bcd;
};
// Offsets are taken within a 56-byte record, so each rule applies in every profile's record, not
// only in record 0.
constexpr std::array<CheckedField, 7> kCheckedFields{{
    {field::Seconds, "seconds", 0x59, true},
    {field::Minutes, "minutes", 0x59, true},
    {field::Hours, "hours", 0x23, true},
    {field::Weekday, "weekday", 6, false},
    {field::Day, "day", 0x31, true},
    {field::Month, "month", 0x12, true},
    {field::ReportRate, "report rate", kReportRates - 1, false},
}};

// Each nibble must be 0-9: 0x59 passes, 0x5A fails.
bool validBcd(std::uint8_t value) {
    return (value >> 4) <= 9 && (value & 0x0F) <= 9;
}

std::string hexByte(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02x", static_cast<unsigned>(value));
    return text;
}

} // namespace

// Linear search over the table; a code missing from it gives nullptr, which answer turns into a
// failed status.
const KeyboardFirmware::Rule* KeyboardFirmware::findRule(std::uint8_t code) {
    // Fire keys and pictures are not the keyboard's: they are answered 0xFF.
    static constexpr std::array<Rule, 16> kRules{{
        {command::ConfigBegin, Kind::Begin, Region::None, false},
        {command::ConfigEnd, Kind::End, Region::None, false},
        {command::ReadInfo, Kind::Read, Region::Info, false},
        {command::ReadData, Kind::Read, Region::Settings, false},
        {command::WriteData, Kind::Write, Region::Settings, true},
        {command::ReadKeys, Kind::Read, Region::Keys, false},
        {command::WriteKeys, Kind::Write, Region::Keys, true},
        {command::WriteKeys2, Kind::Write, Region::Keys2, true},
        {command::ReadKeyMap, Kind::Read, Region::KeyMap, false},
        {command::ReadColors, Kind::Read, Region::Colours, false},
        // The host writes colours and streams frames on its lighting lock,
        // outside (or between the packets of) a configuration session.
        {command::WriteColors, Kind::Write, Region::Colours, false},
        {command::StreamColors, Kind::Write, Region::Frame, false},
        {command::WriteMacros, Kind::Write, Region::Macros, true},
        {command::ReadStatus, Kind::Read, Region::Status, false},
        {command::LightControl, Kind::LightControl, Region::None, false},
        {command::LinkQuery, Kind::LinkQuery, Region::None, false},
    }};
    const auto it = std::find_if(kRules.begin(), kRules.end(),
                                 [code](const Rule& rule) { return rule.code == code; });
    return it == kRules.end() ? nullptr : &*it;
}

// The factory state is built only in reset, so construction and the reset command start from the
// same memories.
KeyboardFirmware::KeyboardFirmware() {
    reset();
}

// m_keys2 is copied from m_keys so both tables start identical. The frame is zeroed with
// m_streamed false, so streamFrame reports nothing until a stream write arrives. The macro memory
// is a new 4096-byte image (32 units x 128).
void KeyboardFirmware::reset() {
    m_info = factoryInfo();
    m_settings = factorySettings();
    m_keys = factoryKeys();
    m_keys2 = m_keys;
    m_keyMap = factoryKeyMap();
    m_colours = factoryColours();
    m_frame.assign(3 * kKeyCount, 0);
    m_streamed = false;
    m_status = factoryStatus();
    m_macros = ImageMemory(kMacroCapacity);
    m_lightControls = 0;
    m_linked = true;
    m_session = false;
}

// The count lives in info byte 5, a single byte, hence the 1-255 range. The old count is read
// before resizing, so only keys past it get the placeholder and shrinking just truncates; e.g. 144
// to 150 fills keys 144-149 in both tables, gives them light 0xFF, and grows the frame to 450
// bytes.
bool KeyboardFirmware::setKeyCount(std::size_t count) {
    if (count == 0 || count > 0xFF)
        return false;
    const std::size_t old = keyCount();
    for (auto* table : {&m_keys, &m_keys2}) {
        table->resize(3 * count);
        for (std::size_t k = old; k < count; ++k) {
            (*table)[3 * k] = kPlaceholder.type;
            (*table)[3 * k + 1] = kPlaceholder.p1;
            (*table)[3 * k + 2] = kPlaceholder.p2;
        }
    }
    m_keyMap.resize(count, kNoLight);
    m_frame.resize(3 * count, 0);
    m_info[5] = static_cast<std::uint8_t>(count);
    return true;
}

// The range is checked first so the indexing below stays valid. The profile byte is checked only
// when a write starts at address 0. Every other byte is matched by its offset within its record;
// e.g. one byte 0x60 at address 147 has 147 % 56 = 35, the seconds field, and gives "address 147:
// seconds 60 is not BCD 00-59".
std::string KeyboardFirmware::settingsFault(std::size_t address,
                                            std::span<const std::uint8_t> bytes) const {
    if (!inside(address, bytes.size(), m_settings.size()))
        return "outside the settings memory of " + std::to_string(m_settings.size()) + " bytes";
    if (address == 0 && !bytes.empty() && bytes[0] >= kProfileCount)
        return "byte 0 is the profile in use (0-7)";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::size_t offset = (address + i) % kRecordSize;
        for (const CheckedField& checked : kCheckedFields) {
            if (offset != checked.offset)
                continue;
            const std::uint8_t value = bytes[i];
            // BCD fields must pass both tests: 0x5A fails the nibble test, and 0x60 is valid BCD
            // but above 0x59.
            if ((checked.bcd && !validBcd(value)) || value > checked.highest)
                return "address " + std::to_string(address + i) + ": " + checked.name + " " +
                       hexByte(value) + " is not " + (checked.bcd ? "BCD 00-" : "00-") +
                       hexByte(checked.highest);
        }
    }
    return {};
}

// Applies the same checks as a protocol write, but needs no session.
bool KeyboardFirmware::writeSettings(std::size_t address, std::span<const std::uint8_t> bytes) {
    if (!settingsFault(address, bytes).empty())
        return false;
    std::copy(bytes.begin(), bytes.end(), m_settings.begin() + static_cast<long>(address));
    return true;
}

// Only the key index is checked; any light value, kNoLight included, is stored.
bool KeyboardFirmware::setLight(std::size_t key, std::uint8_t light) {
    if (key >= m_keyMap.size())
        return false;
    m_keyMap[key] = light;
    return true;
}

// Three bytes per key, capped at the 512-byte bank: 144 keys give 432 bytes, 171 keys would need
// 513 and get 512. An out-of-range bank gives an empty span.
std::span<const std::uint8_t> KeyboardFirmware::colourTable(std::size_t bank) const {
    if (bank >= kColourBanks)
        return {};
    return std::span<const std::uint8_t>(m_colours).subspan(
        bank * kColourBankSize, std::min(3 * keyCount(), kColourBankSize));
}

std::optional<std::span<const std::uint8_t>> KeyboardFirmware::streamFrame() const {
    if (!m_streamed)
        return std::nullopt;
    return std::span<const std::uint8_t>(m_frame);
}

void KeyboardFirmware::setBattery(std::uint8_t percent, std::uint8_t charging) {
    m_status[0] = percent;
    m_status[1] = charging;
}

// The spans view the live buffers, so read and write copy straight into memory. None gives an
// empty span, which every bounds check then fails.
std::span<std::uint8_t> KeyboardFirmware::region(Region region) {
    switch (region) {
    case Region::Info:
        return m_info;
    case Region::Settings:
        return m_settings;
    case Region::Keys:
        return m_keys;
    case Region::Keys2:
        return m_keys2;
    case Region::KeyMap:
        return m_keyMap;
    case Region::Colours:
        return m_colours;
    case Region::Frame:
        return m_frame;
    case Region::Macros:
        return m_macros.bytes;
    case Region::Status:
        return m_status;
    case Region::None:
        break;
    }
    return {};
}

// The reply starts as a copy of the request's header. The checks run in order: receiver marker,
// checksum (computed for the path), link, then rule. Every branch, failures included, ends in
// sealPacket.
Packet KeyboardFirmware::answer(const Packet& request, LinkPath path) {
    const bool receiver = path == LinkPath::Receiver;
    const std::uint8_t code = request.header.command;
    Packet reply;
    reply.header = request.header;
    reply.header.reportId = kReportCommand;
    reply.header.status = kStatusOk;

    // The receiver forwards only what carries its marker.
    if (receiver && request.byteAt(kMarkerOffset) != kReceiverMarker) {
        reply.header.status = kStatusFailed;
    } else if (packetChecksum(request, receiver) != request.storedChecksum()) {
        reply.header.status = kStatusFailed;
    } else if (receiver && !m_linked && code != command::LinkQuery) {
        // An unlinked receiver gives a fresh packet whose command byte is kNotLinked, instead of a
        // status on the echoed header.
        reply = Packet{};
        reply.header.reportId = kReportCommand;
        reply.header.command = kNotLinked;
    } else if (const Rule* rule = findRule(code); rule == nullptr) {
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
            // By cable this is always 0xFF. Through the receiver, an unlinked keyboard only
            // reaches here with a link query, which gets 0x00.
            reply.payload[0] = (!receiver || m_linked) ? 0xFF : 0x00;
            break;
        case Kind::LightControl:
            // Only counted; no memory changes.
            ++m_lightControls;
            break;
        case Kind::Read:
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

// A zero length, or one above the path's payload limit, fails before the bounds check; e.g. 34
// bytes of info can be read only from address 0.
std::uint8_t KeyboardFirmware::read(const Rule& rule, const Packet& request, std::size_t maxPayload,
                                    Packet& reply) {
    const std::size_t length = request.header.length;
    const std::size_t address = request.address();
    const auto memory = region(rule.region);
    if (length == 0 || length > maxPayload || !inside(address, length, memory.size()))
        return kStatusFailed;
    std::copy_n(memory.begin() + static_cast<long>(address), length, reply.payload.begin());
    return kStatusOk;
}

// The checks run in order (length, key bank, bounds, settings fields, session), so kStatusRefused
// comes back only for a write that is otherwise well formed.
std::uint8_t KeyboardFirmware::write(const Rule& rule, const Packet& request,
                                     std::size_t maxPayload) {
    const std::size_t length = request.header.length;
    const std::size_t address = request.address();
    if (length == 0 || length > maxPayload)
        return kStatusFailed;
    // Both key tables have a single bank.
    if ((rule.region == Region::Keys || rule.region == Region::Keys2) && address >= kKeyBankSize)
        return kStatusFailed;
    const auto memory = region(rule.region);
    if (!inside(address, length, memory.size()))
        return kStatusFailed;
    const std::span<const std::uint8_t> bytes(request.payload.data(), length);
    if (rule.region == Region::Settings && !settingsFault(address, bytes).empty())
        return kStatusFailed;
    if (rule.needsSession && !m_session)
        return kStatusRefused;
    // Macro bytes go through the image's own write, and its status is returned as it is.
    if (rule.region == Region::Macros)
        return m_macros.write(address, bytes);
    std::copy(bytes.begin(), bytes.end(), memory.begin() + static_cast<long>(address));
    // Any accepted chunk marks the frame as streamed, even a partial one.
    if (rule.region == Region::Frame)
        m_streamed = true;
    return kStatusOk;
}

// The session is closed before the commit, so it ends even when the commit fails.
std::uint8_t KeyboardFirmware::endSession() {
    m_session = false;
    return m_macros.commit(std::nullopt) ? kStatusOk : kStatusFailed;
}

} // namespace tivrel::sim
