// The mouse's firmware: its memories and its answers to command packets. One
// object is shared by the cable and the receiver views of the same mouse.
#pragma once

#include "ImageMemory.h"
#include "MouseFactoryData.h"
#include "SimProtocol.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tivrel::sim {

class MouseFirmware {
public:
    MouseFirmware();
    void reset();

    // The reply to one request packet (never "no reply": faults are the wrapper's).
    Packet answer(const Packet& request, LinkPath path);

    const std::array<std::uint8_t, mouse::kInfoSize>& info() const { return m_info; }
    const std::vector<std::uint8_t>& config() const { return m_config; }
    bool writeConfig(std::size_t address, std::span<const std::uint8_t> bytes);
    const std::array<std::uint8_t, mouse::kKeyTableSize>& keys() const { return m_keys; }
    const std::array<std::uint8_t, mouse::kStatusSize>& status() const { return m_status; }
    void setBattery(std::uint8_t percent, std::uint8_t charging);

    bool linked() const { return m_linked; }
    void setLinked(bool linked) { m_linked = linked; }
    bool inSession() const { return m_session; }
    unsigned commits() const { return m_commits; }

    const ImageMemory& macros() const { return m_macros; }
    const ImageMemory& fireKeys() const { return m_fireKeys; }

private:
    enum class Region { None, Info, Config, Keys, Macros, FireKeys, Status };
    enum class Kind { Begin, End, LinkQuery, Read, Write, ReadStatus };
    struct Rule {
        std::uint8_t code;
        Kind kind;
        Region region;
    };
    static const Rule* findRule(std::uint8_t code);

    std::span<std::uint8_t> region(Region region);
    std::uint8_t read(const Rule& rule, const Packet& request, std::size_t maxPayload,
                      Packet& reply);
    std::uint8_t write(const Rule& rule, const Packet& request, std::size_t maxPayload);
    std::uint8_t endSession();

    std::array<std::uint8_t, mouse::kInfoSize> m_info{};
    std::vector<std::uint8_t> m_config;
    std::array<std::uint8_t, mouse::kKeyTableSize> m_keys{};
    std::array<std::uint8_t, mouse::kStatusSize> m_status{};
    ImageMemory m_macros;
    ImageMemory m_fireKeys;
    bool m_linked = true;
    bool m_session = false;
    unsigned m_commits = 0;
};

} // namespace tivrel::sim
