// The keyboard's firmware: its memories and its answers to command packets. One
// object is shared by the cable and the receiver views of the same keyboard.
#pragma once

#include "ImageMemory.h"
#include "KeyboardFactoryData.h"
#include "SimProtocol.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tivrel::sim {

class KeyboardFirmware {
public:
    KeyboardFirmware();
    void reset();

    // The reply to one request packet (never "no reply": faults are the wrapper's).
    Packet answer(const Packet& request, LinkPath path);

    const std::array<std::uint8_t, keyboard::kInfoSize>& info() const { return m_info; }
    std::size_t keyCount() const { return m_info[5]; }
    // Another key count (1-255): the key tables, the key map and the stream
    // frame follow it; new keys are spare keys.
    bool setKeyCount(std::size_t count);

    const std::vector<std::uint8_t>& settings() const { return m_settings; }
    // Why a settings write would be refused ("" when it would be taken).
    std::string settingsFault(std::size_t address, std::span<const std::uint8_t> bytes) const;
    bool writeSettings(std::size_t address, std::span<const std::uint8_t> bytes);

    const std::vector<std::uint8_t>& keys() const { return m_keys; }
    const std::vector<std::uint8_t>& keys2() const { return m_keys2; }
    const std::vector<std::uint8_t>& keyMap() const { return m_keyMap; }
    bool setLight(std::size_t key, std::uint8_t light);
    // Bank b's colour table (3 bytes per light index, as long as the key tables).
    std::span<const std::uint8_t> colourTable(std::size_t bank) const;
    // The last streamed frame; nullopt before the first stream chunk.
    std::optional<std::span<const std::uint8_t>> streamFrame() const;

    const std::array<std::uint8_t, keyboard::kStatusSize>& status() const { return m_status; }
    void setBattery(std::uint8_t percent, std::uint8_t charging);
    const ImageMemory& macros() const { return m_macros; }
    unsigned lightControls() const { return m_lightControls; }

    bool linked() const { return m_linked; }
    void setLinked(bool linked) { m_linked = linked; }
    bool inSession() const { return m_session; }

private:
    enum class Region { None, Info, Settings, Keys, Keys2, KeyMap, Colours, Frame, Macros, Status };
    enum class Kind { Begin, End, LinkQuery, LightControl, Read, Write };
    struct Rule {
        std::uint8_t code;
        Kind kind;
        Region region;
        bool needsSession; // writes of configuration; colours go any time
    };
    static const Rule* findRule(std::uint8_t code);

    std::span<std::uint8_t> region(Region region);
    std::uint8_t read(const Rule& rule, const Packet& request, std::size_t maxPayload,
                      Packet& reply);
    std::uint8_t write(const Rule& rule, const Packet& request, std::size_t maxPayload);
    std::uint8_t endSession();

    std::array<std::uint8_t, keyboard::kInfoSize> m_info{};
    std::vector<std::uint8_t> m_settings;
    std::vector<std::uint8_t> m_keys;
    std::vector<std::uint8_t> m_keys2;
    std::vector<std::uint8_t> m_keyMap;
    std::vector<std::uint8_t> m_colours;
    std::vector<std::uint8_t> m_frame;
    bool m_streamed = false;
    std::array<std::uint8_t, keyboard::kStatusSize> m_status{};
    ImageMemory m_macros;
    unsigned m_lightControls = 0;
    bool m_linked = true;
    bool m_session = false;
};

} // namespace tivrel::sim
