// The mouse pad's firmware: the information and status blocks, the profile
// records of configuration memory and its answers to command packets (cable only).
#pragma once

#include "PadFactoryData.h"
#include "SimProtocol.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tivrel::sim {

class PadFirmware {
public:
    PadFirmware();
    void reset();

    // The reply to one request packet (never "no reply": faults are the wrapper's).
    Packet answer(const Packet& request);

    const std::array<std::uint8_t, pad::kInfoSize>& info() const { return m_info; }
    const std::array<std::uint8_t, pad::kStatusSize>& status() const { return m_status; }
    std::size_t configSize() const { return m_config.size(); }

    // Configuration memory as the host addresses it: bytes 1-20 at address 0 are
    // the lighting of the profile in use, so a profile byte written at 0 sends the
    // rest of the write to that profile's record. nullopt / false when the range
    // leaves the memory (or, for a write, byte 0 names no profile); nothing is
    // stored then.
    std::optional<std::vector<std::uint8_t>> readConfig(std::size_t address,
                                                        std::size_t length) const;
    bool writeConfig(std::size_t address, std::span<const std::uint8_t> bytes);
    std::uint8_t profile() const { return m_config[0]; }

    bool inSession() const { return m_session; }

private:
    enum class Region { None, Info, Config, Status };
    enum class Kind { Begin, End, LinkQuery, Read, Write };
    struct Rule {
        std::uint8_t code;
        Kind kind;
        Region region;
    };
    static const Rule* findRule(std::uint8_t code);

    std::uint8_t read(Region region, const Packet& request, Packet& reply) const;
    std::uint8_t write(const Packet& request);
    std::size_t storageOffset(std::size_t address) const;
    bool writable(std::size_t address, std::span<const std::uint8_t> bytes) const;

    std::array<std::uint8_t, pad::kInfoSize> m_info{};
    std::array<std::uint8_t, pad::kStatusSize> m_status{};
    std::vector<std::uint8_t> m_config;
    bool m_session = false;
};

} // namespace tivrel::sim
