#include "MouseModel.h"

#include "CommandWords.h"
#include "ImageMemory.h"
#include "MouseDevice.h"
#include "PacketDevice.h"

#include <array>
#include <utility>

namespace tivrel::sim {

namespace {

std::optional<LinkPath> parsePath(const std::string& word) {
    if (word == "cable")
        return LinkPath::Cable;
    if (word == "receiver")
        return LinkPath::Receiver;
    return std::nullopt;
}

} // namespace

std::unique_ptr<SimDevice> MouseModel::makeDevice(const std::string& path) {
    const auto parsed = parsePath(path);
    if (!parsed)
        return nullptr;
    return std::make_unique<MouseDevice>(*this, *parsed);
}

void MouseModel::attach(LinkPath path, MouseDevice* device) {
    m_devices[path] = device;
}

void MouseModel::detach(LinkPath path, MouseDevice* device) {
    auto it = m_devices.find(path);
    if (it != m_devices.end() && it->second == device)
        m_devices.erase(it);
}

std::optional<std::string> MouseModel::command(const std::string& verb,
                                               const std::vector<std::string>& args) {
    using Handler = std::string (MouseModel::*)(const std::vector<std::string>&);
    static constexpr std::array<std::pair<const char*, Handler>, 10> kCommands{{
        {"link", &MouseModel::link},
        {"event", &MouseModel::event},
        {"status", &MouseModel::status},
        {"info", &MouseModel::info},
        {"read", &MouseModel::read},
        {"write", &MouseModel::write},
        {"keys", &MouseModel::keys},
        {"macros", &MouseModel::macros},
        {"firekeys", &MouseModel::fireKeys},
        {"reset", &MouseModel::reset},
    }};
    for (const auto& [name, handler] : kCommands) {
        if (verb == name)
            return (this->*handler)(args);
    }
    return std::nullopt;
}

std::vector<std::string> MouseModel::commandHelp() const {
    return {
        "link mouse on|off",
        "event mouse cable|receiver CODE",
        "status mouse [BATTERY CHARGING]",
        "info mouse",
        "read mouse ADDR LEN",
        "write mouse ADDR HEX",
        "keys mouse",
        "macros mouse [check]",
        "firekeys mouse [check]",
        "reset mouse",
    };
}

std::string MouseModel::link(const std::vector<std::string>& args) {
    if (args.size() != 1 || (args[0] != "on" && args[0] != "off"))
        return errorReply("expected on or off");
    m_firmware.setLinked(args[0] == "on");
    return "ok";
}

std::string MouseModel::event(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return errorReply("expected cable|receiver CODE");
    const auto path = parsePath(args[0]);
    const auto code = parseNumber(args[1], 0xFFFF);
    if (!path)
        return errorReply("unknown path " + args[0]);
    if (!code)
        return errorReply("bad event code " + args[1]);
    auto it = m_devices.find(*path);
    if (it == m_devices.end())
        return errorReply("mouse " + args[0] + " is not plugged");
    if (*path == LinkPath::Receiver && !m_firmware.linked())
        return errorReply("mouse is not linked to the receiver");
    it->second->sendEvent(static_cast<std::uint16_t>(*code));
    return "ok";
}

std::string MouseModel::status(const std::vector<std::string>& args) {
    if (args.empty())
        return toHex(m_firmware.status());
    if (args.size() != 2)
        return errorReply("expected BATTERY CHARGING");
    const auto battery = parseNumber(args[0], 100);
    const auto charging = parseNumber(args[1], 0xFF);
    if (!battery || !charging)
        return errorReply("expected battery 0-100 and a charging state 0-255");
    m_firmware.setBattery(static_cast<std::uint8_t>(*battery),
                          static_cast<std::uint8_t>(*charging));
    return "ok";
}

std::string MouseModel::info(const std::vector<std::string>& args) {
    if (!args.empty())
        return errorReply("no arguments expected");
    return toHex(m_firmware.info());
}

std::string MouseModel::read(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return errorReply("expected ADDR LEN");
    const auto& memory = m_firmware.config();
    const auto address = parseNumber(args[0], memory.size());
    const auto length = parseNumber(args[1], memory.size());
    if (!address || !length || *address + *length > memory.size())
        return errorReply("outside the configuration memory of " + std::to_string(memory.size()) +
                          " bytes");
    return toHex(std::span<const std::uint8_t>(memory.data() + *address, *length));
}

std::string MouseModel::write(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return errorReply("expected ADDR HEX");
    const auto address = parseNumber(args[0], m_firmware.config().size());
    const auto bytes = parseHexBytes(args[1]);
    if (!address || !bytes)
        return errorReply("expected an address and hex bytes");
    if (!m_firmware.writeConfig(*address, *bytes))
        return errorReply("outside the configuration memory");
    return "ok";
}

std::string MouseModel::keys(const std::vector<std::string>& args) {
    if (!args.empty())
        return errorReply("no arguments expected");
    return toHex(m_firmware.keys());
}

std::string MouseModel::macros(const std::vector<std::string>& args) {
    return imageReply(m_firmware.macros(), args);
}

std::string MouseModel::fireKeys(const std::vector<std::string>& args) {
    return imageReply(m_firmware.fireKeys(), args);
}

std::string MouseModel::reset(const std::vector<std::string>& args) {
    if (!args.empty())
        return errorReply("no arguments expected");
    m_firmware.reset();
    m_firmware.setLinked(true);
    return "ok";
}

} // namespace tivrel::sim
