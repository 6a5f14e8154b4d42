#include "PadModel.h"

#include "CommandWords.h"
#include "PadDevice.h"

#include <array>
#include <utility>

namespace tivrel::sim {

std::unique_ptr<SimDevice> PadModel::makeDevice(const std::string& path) {
    if (path != "cable")
        return nullptr;
    return std::make_unique<PadDevice>(*this);
}

void PadModel::attach(PadDevice* device) {
    m_device = device;
}

void PadModel::detach(PadDevice* device) {
    if (m_device == device)
        m_device = nullptr;
}

std::vector<ListedIds> PadModel::listedIds() const {
    return {{"mouse-pad", pad::kVendorId, pad::kProductId,
             std::string(pad::kManufacturer) + " " + pad::kProduct}};
}

std::optional<std::string> PadModel::command(const std::string& verb,
                                             const std::vector<std::string>& args) {
    return padCommand(verb, args);
}

std::optional<std::string> PadModel::padCommand(const std::string& verb,
                                                const std::vector<std::string>& args) {
    using Handler = std::string (PadModel::*)(const std::vector<std::string>&);
    static constexpr std::array<std::pair<const char*, Handler>, 6> kCommands{{
        {"event", &PadModel::event},
        {"status", &PadModel::status},
        {"info", &PadModel::info},
        {"read", &PadModel::read},
        {"write", &PadModel::write},
        {"reset", &PadModel::reset},
    }};
    for (const auto& [name, handler] : kCommands) {
        if (verb == name)
            return (this->*handler)(args);
    }
    return std::nullopt;
}

std::vector<std::string> PadModel::commandHelp() const {
    return {
        "event pad cable CODE", "status pad",         "info pad",
        "read pad ADDR LEN",    "write pad ADDR HEX", "reset pad",
    };
}

std::string PadModel::event(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return errorReply("expected cable CODE");
    const auto code = parseNumber(args[1], 0xFFFF);
    if (args[0] != "cable")
        return errorReply("unknown path " + args[0]);
    if (!code)
        return errorReply("bad event code " + args[1]);
    if (!m_device)
        return errorReply("pad cable is not plugged");
    m_device->sendEvent(static_cast<std::uint16_t>(*code));
    return "ok";
}

std::string PadModel::status(const std::vector<std::string>& args) {
    if (!args.empty())
        return errorReply("no arguments expected");
    return toHex(m_firmware.status());
}

std::string PadModel::info(const std::vector<std::string>& args) {
    if (!args.empty())
        return errorReply("no arguments expected");
    return toHex(m_firmware.info());
}

std::string PadModel::read(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return errorReply("expected ADDR LEN");
    const std::size_t size = m_firmware.configSize();
    const auto address = parseNumber(args[0], size);
    const auto length = parseNumber(args[1], size);
    const auto bytes = address && length ? m_firmware.readConfig(*address, *length) : std::nullopt;
    if (!bytes)
        return errorReply("outside the configuration memory of " + std::to_string(size) + " bytes");
    return toHex(*bytes);
}

std::string PadModel::write(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return errorReply("expected ADDR HEX");
    const auto address = parseNumber(args[0], m_firmware.configSize());
    const auto bytes = parseHexBytes(args[1]);
    if (!address || !bytes)
        return errorReply("expected an address and hex bytes");
    if (*address == 0 && !bytes->empty() && (*bytes)[0] >= pad::kProfileCount)
        return errorReply("byte 0 is the profile in use (0-7)");
    if (!m_firmware.writeConfig(*address, *bytes))
        return errorReply("outside the configuration memory of " +
                          std::to_string(m_firmware.configSize()) + " bytes");
    return "ok";
}

std::string PadModel::reset(const std::vector<std::string>& args) {
    if (!args.empty())
        return errorReply("no arguments expected");
    m_firmware.reset();
    return "ok";
}

} // namespace tivrel::sim
