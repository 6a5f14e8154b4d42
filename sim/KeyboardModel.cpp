/*
 * Builds the keyboard's cable and receiver devices around one shared firmware and serves the
 * keyboard's text commands. makeDevice and makeVariant create KeyboardDevice views. attach and
 * detach record which device currently stands for each path, so that event can send through it.
 * listedIds always reports the receiver's ids, and the cable's only while m_cableListed is set.
 * command maps a verb to a handler by name; each handler checks its arguments, reads or changes
 * m_firmware, and returns hex, "ok", a plain word or errorReply.
 */
#include "KeyboardModel.h"

#include "CommandWords.h"
#include "ImageMemory.h"
#include "KeyboardDevice.h"
#include "PacketDevice.h"

#include <array>
#include <utility>

namespace tivrel::sim {

namespace {

// Only these exact lowercase words are accepted.
std::optional<LinkPath> parsePath(const std::string& word) {
    if (word == "cable")
        return LinkPath::Cable;
    if (word == "receiver")
        return LinkPath::Receiver;
    return std::nullopt;
}

// "keys keyboard" gives the whole table, "keys keyboard K" device key K's 3 bytes.
std::string keyTableReply(const std::vector<std::uint8_t>& table,
                          const std::vector<std::string>& args) {
    if (args.empty())
        return toHex(table);
    // The key count comes from the table's size, so it follows setKeyCount. Key K's function is
    // bytes 3K to 3K+2; e.g. key 10 gives bytes 30-32.
    const std::size_t keys = table.size() / 3;
    const auto key = args.size() == 1 ? parseNumber(args[0], keys - 1) : std::nullopt;
    if (!key)
        return errorReply("expected nothing or a device key 0-" + std::to_string(keys - 1));
    return toHex(std::span<const std::uint8_t>(table).subspan(3 * *key, 3));
}

} // namespace

std::unique_ptr<SimDevice> KeyboardModel::makeDevice(const std::string& path) {
    const auto parsed = parsePath(path);
    if (!parsed)
        return nullptr;
    // Only the plain cable sets the flag; making a receiver leaves it as it was.
    if (*parsed == LinkPath::Cable)
        m_cableListed = true;
    return std::make_unique<KeyboardDevice>(*this, *parsed, true);
}

std::unique_ptr<SimDevice> KeyboardModel::makeVariant(const std::string& path,
                                                      const std::vector<std::string>& words,
                                                      std::string* why) {
    // Only "cable noids" is accepted.
    if (path != "cable" || words.size() != 1 || words[0] != "noids") {
        *why = "expected cable|receiver, or cable noids";
        return nullptr;
    }
    // This cable presents no ids, so its row is dropped from listedIds until a plain cable is made
    // again.
    m_cableListed = false;
    return std::make_unique<KeyboardDevice>(*this, LinkPath::Cable, false);
}

void KeyboardModel::attach(LinkPath path, KeyboardDevice* device) {
    // Replaces any device already recorded for this path.
    m_devices[path] = device;
}

void KeyboardModel::detach(LinkPath path, KeyboardDevice* device) {
    auto it = m_devices.find(path);
    // Erases only when the recorded device is this one, so a late detach of an older device leaves
    // a newer one on the same path in place.
    if (it != m_devices.end() && it->second == device)
        m_devices.erase(it);
}

std::vector<ListedIds> KeyboardModel::listedIds() const {
    const std::string maker = std::string(keyboard::kManufacturer) + " ";
    // Each name is the manufacturer, a space, then the product.
    std::vector<ListedIds> ids;
    if (m_cableListed)
        ids.push_back({"keyboard", keyboard::kVendorId, keyboard::kCableProductId,
                       maker + keyboard::kCableProduct});
    ids.push_back({"keyboard-receiver", keyboard::kVendorId, keyboard::kReceiverProductId,
                   maker + keyboard::kReceiverProduct});
    return ids;
}

std::optional<std::string> KeyboardModel::command(const std::string& verb,
                                                  const std::vector<std::string>& args) {
    using Handler = std::string (KeyboardModel::*)(const std::vector<std::string>&);
    static constexpr std::array<std::pair<const char*, Handler>, 15> kCommands{{
        {"link", &KeyboardModel::link},
        {"event", &KeyboardModel::event},
        {"status", &KeyboardModel::status},
        {"info", &KeyboardModel::info},
        {"read", &KeyboardModel::read},
        {"write", &KeyboardModel::write},
        {"keys", &KeyboardModel::keys},
        {"keys2", &KeyboardModel::keys2},
        {"keymap", &KeyboardModel::keyMap},
        {"colors", &KeyboardModel::colours},
        {"macros", &KeyboardModel::macros},
        {"session", &KeyboardModel::session},
        {"lightcontrol", &KeyboardModel::lightControl},
        {"reset", &KeyboardModel::reset},
        {"stream", &KeyboardModel::streamReply},
    }};
    // An unknown verb gives nullopt, not an error reply.
    for (const auto& [name, handler] : kCommands) {
        if (verb == name)
            return (this->*handler)(args);
    }
    return std::nullopt;
}

std::vector<std::string> KeyboardModel::commandHelp() const {
    return {
        "plug keyboard cable noids",
        "link keyboard on|off",
        "event keyboard cable|receiver CODE",
        "status keyboard [BATTERY CHARGING]",
        "info keyboard [keys N]",
        "read keyboard ADDR LEN",
        "write keyboard ADDR HEX",
        "keys keyboard [KEY]",
        "keys2 keyboard [KEY]",
        "keymap keyboard [KEY LIGHT]",
        "colors keyboard BANK|stream",
        "macros keyboard [check]",
        "session keyboard",
        "lightcontrol keyboard",
        "reset keyboard",
        "stream keyboard [stats|clear]",
    };
}

std::string KeyboardModel::link(const std::vector<std::string>& args) {
    if (args.size() != 1 || (args[0] != "on" && args[0] != "off"))
        return errorReply("expected on or off");
    // The firmware checks this only for receiver traffic.
    m_firmware.setLinked(args[0] == "on");
    return "ok";
}

std::string KeyboardModel::event(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return errorReply("expected cable|receiver CODE");
    // Both words are parsed before any error is reported, so a bad path is named ahead of a bad
    // code.
    const auto path = parsePath(args[0]);
    const auto code = parseNumber(args[1], 0xFFFF);
    if (!path)
        return errorReply("unknown path " + args[0]);
    if (!code)
        return errorReply("bad event code " + args[1]);
    auto it = m_devices.find(*path);
    if (it == m_devices.end())
        return errorReply("keyboard " + args[0] + " is not plugged");
    // Refused here as well, matching how an unlinked receiver answers packets.
    if (*path == LinkPath::Receiver && !m_firmware.linked())
        return errorReply("keyboard is not linked to the receiver");
    it->second->sendEvent(static_cast<std::uint16_t>(*code));
    return "ok";
}

std::string KeyboardModel::status(const std::vector<std::string>& args) {
    if (args.empty())
        return toHex(m_firmware.status());
    if (args.size() != 2)
        return errorReply("expected BATTERY CHARGING");
    // Battery is bounded at 100; the charging byte takes any value 0-255.
    const auto battery = parseNumber(args[0], 100);
    const auto charging = parseNumber(args[1], 0xFF);
    if (!battery || !charging)
        return errorReply("expected battery 0-100 and a charging state 0-255");
    m_firmware.setBattery(static_cast<std::uint8_t>(*battery),
                          static_cast<std::uint8_t>(*charging));
    return "ok";
}

std::string KeyboardModel::info(const std::vector<std::string>& args) {
    if (args.empty())
        return toHex(m_firmware.info());
    const auto count =
        args.size() == 2 && args[0] == "keys" ? parseNumber(args[1], 0xFF) : std::nullopt;
    // setKeyCount also rejects 0, which parseNumber's bound alone does not exclude.
    if (!count || !m_firmware.setKeyCount(*count))
        return errorReply("expected nothing or keys N (1-255)");
    return "ok";
}

std::string KeyboardModel::read(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return errorReply("expected ADDR LEN");
    // Reads the settings memory directly, without a session or packet limits.
    const auto& memory = m_firmware.settings();
    const auto address = parseNumber(args[0], memory.size());
    const auto length = parseNumber(args[1], memory.size());
    // The length is compared against size - address, which cannot wrap because the address is
    // bounded by the size.
    if (!address || !length || *length > memory.size() - *address)
        return errorReply("outside the settings memory of " + std::to_string(memory.size()) +
                          " bytes");
    return toHex(std::span<const std::uint8_t>(memory).subspan(*address, *length));
}

std::string KeyboardModel::write(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return errorReply("expected ADDR HEX");
    const auto address = parseNumber(args[0], m_firmware.settings().size());
    const auto bytes = parseHexBytes(args[1]);
    if (!address || !bytes)
        return errorReply("expected an address and hex bytes");
    // The fault is fetched first so its text can be returned; writeSettings then checks again
    // before it copies.
    const std::string fault = m_firmware.settingsFault(*address, *bytes);
    if (!fault.empty())
        return errorReply(fault);
    m_firmware.writeSettings(*address, *bytes);
    return "ok";
}

std::string KeyboardModel::keys(const std::vector<std::string>& args) {
    return keyTableReply(m_firmware.keys(), args);
}

std::string KeyboardModel::keys2(const std::vector<std::string>& args) {
    return keyTableReply(m_firmware.keys2(), args);
}

std::string KeyboardModel::keyMap(const std::vector<std::string>& args) {
    if (args.empty())
        return toHex(m_firmware.keyMap());
    const std::size_t keys = m_firmware.keyMap().size();
    // KEY and LIGHT must come together; any light byte, 0xFF included, is stored.
    const auto key = args.size() == 2 ? parseNumber(args[0], keys - 1) : std::nullopt;
    const auto light = args.size() == 2 ? parseNumber(args[1], 0xFF) : std::nullopt;
    if (!key || !light)
        return errorReply("expected nothing or KEY (0-" + std::to_string(keys - 1) +
                          ") LIGHT (0-255)");
    m_firmware.setLight(*key, static_cast<std::uint8_t>(*light));
    return "ok";
}

std::string KeyboardModel::colours(const std::vector<std::string>& args) {
    // Gives the same reply as "stream keyboard" with no arguments.
    if (args.size() == 1 && args[0] == "stream") {
        const auto frame = m_firmware.streamFrame();
        return frame ? toHex(*frame) : std::string("none");
    }
    const auto bank =
        args.size() == 1 ? parseNumber(args[0], keyboard::kColourBanks - 1) : std::nullopt;
    if (!bank)
        return errorReply("expected a bank 0-" + std::to_string(keyboard::kColourBanks - 1) +
                          " or stream");
    return toHex(m_firmware.colourTable(*bank));
}

std::string KeyboardModel::macros(const std::vector<std::string>& args) {
    return imageReply(m_firmware.macros(), args);
}

std::string KeyboardModel::session(const std::vector<std::string>& args) {
    if (!args.empty())
        return errorReply("no arguments expected");
    return m_firmware.inSession() ? "open" : "closed";
}

std::string KeyboardModel::lightControl(const std::vector<std::string>& args) {
    if (!args.empty())
        return errorReply("no arguments expected");
    return std::to_string(m_firmware.lightControls());
}

std::string KeyboardModel::reset(const std::vector<std::string>& args) {
    if (!args.empty())
        return errorReply("no arguments expected");
    m_firmware.reset();
    // Stream statistics are cleared too, so they start over with the factory memories.
    m_stream.clear();
    return "ok";
}

std::string KeyboardModel::streamReply(const std::vector<std::string>& args) {
    if (args.empty()) {
        const auto frame = m_firmware.streamFrame();
        return frame ? toHex(*frame) : std::string("none");
    }
    // "stats" summarises the stream record kept in m_stream; "clear" empties it without touching
    // the firmware's frame.
    if (args.size() == 1 && args[0] == "stats")
        return m_stream.summary();
    if (args.size() == 1 && args[0] == "clear") {
        m_stream.clear();
        return "ok";
    }
    return errorReply("expected nothing, stats or clear");
}

} // namespace tivrel::sim
